#pragma once
// Reading the interface texts from a numbered section of the language file or of the exam's own text.

#include "files/TextLines.h"
#include "texts/InterfaceTexts.h"

#include <QString>
#include <cstdint>
#include <string>

namespace kavro {

/// What the main window must put on screen after a load. When `sourceFound` is false nothing was
/// changed and nothing should be applied.
struct LanguageLoadResult {
    bool SourceFound = false;
    ControlCaptions Captions;    ///< into the registration page's labels, its note and its frame
    uint8_t Charset = 0;         ///< low 8 bits of U_CHARSET, for ApplyCharset
    std::string DontKnowCaption; ///< for DontKnowChoice (also in texts.RSNOTKNOWW)
    QString SourcePath;          ///< the language file read (empty when the exam gave the texts)
};

/// The language file to read: the given path, else its file name in programDir, else in currentDir;
/// empty when none of the three is an existing file.
QString LocateLanguageFile(const QString& languageFilePath, const QString& programDir, const QString& currentDir);

/// Fills `texts` from one language section (every key missing or empty takes its default).
LanguageLoadResult ApplyLanguageSection(const TextLines& section, int32_t reportKind, InterfaceTexts& texts);

/// Loads section [languageIndex] into `texts`: from `examText` when `textsInExam`, else from the file found
/// by LocateLanguageFile. Without a source `texts` keeps the texts of the previous load (fields never loaded
/// get their defaults) and nothing is to be applied. A language file that exists but cannot be read raises
/// EFOpenError. `reportKind` picks the key M_SETEX1RES<reportKind>.
LanguageLoadResult LoadInterfaceTexts(InterfaceTexts& texts, int32_t languageIndex, const QString& languageFilePath,
                                      const QString& programDir, const QString& currentDir, bool textsInExam,
                                      const TextLines& examText, int32_t reportKind);

} // namespace kavro
