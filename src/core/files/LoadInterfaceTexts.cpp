/*
 * Fills the interface texts from one numbered language section, taken from the exam's own text or
 * from a language file. LoadInterfaceTexts picks the source, cuts out the section and passes it to
 * ApplyLanguageSection, which walks the key table and replaces the caller's texts in one step.
 * With no language file found, earlier texts stay and only empty fields get defaults. Captions,
 * charset and the "don't know" caption travel back in the result for the caller to apply.
 */
#include "files/LoadInterfaceTexts.h"

#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/KavroError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavro {

namespace {

using Use = LanguageKey::KeyUse;
using IT = InterfaceTexts;

bool IsExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A loaded text is never empty (an empty value gives the default), so only fields that no load has filled
// yet are empty: they get their defaults, and message boxes never come up blank.
void FillEmptyWithDefaults(InterfaceTexts& texts) {
    const InterfaceTexts& d = DefaultInterfaceTexts();
    for (const LanguageKey& k : LanguageKeys()) {
        if (k.Use == Use::Text && (texts.*k.Text).empty())
            texts.*k.Text = d.*k.Text;
    }
    // ApplyLanguageSection sets these three outside its Use::Text case, so they are filled by name
    // here.
    for (std::string IT::*field : {&IT::RSNOTKNOWW, &IT::M_SETEX1RES, &IT::NoExamineeText}) {
        if ((texts.*field).empty())
            texts.*field = d.*field;
    }
}

} // namespace

QString LocateLanguageFile(const QString& languageFilePath, const QString& programDir, const QString& currentDir) {
    if (IsExistingFile(languageFilePath))
        return languageFilePath;
    // Only the file name of the given path is searched for elsewhere; its directories are dropped.
    const QString fileName = QFileInfo(languageFilePath).fileName();
    // Without a name, filePath would yield the directory itself, so the search ends here.
    if (fileName.isEmpty())
        return {};
    if (!programDir.isEmpty()) {
        const QString besideProgram = QDir(programDir).filePath(fileName);
        if (IsExistingFile(besideProgram))
            return besideProgram;
    }
    const QString inCurrent = QDir(currentDir.isEmpty() ? QDir::currentPath() : currentDir).filePath(fileName);
    return IsExistingFile(inCurrent) ? inCurrent : QString();
}

LanguageLoadResult ApplyLanguageSection(const TextLines& section, int32_t reportKind, InterfaceTexts& texts) {
    LanguageLoadResult result;
    result.SourceFound = true;
    // The mask keeps the low byte: 260 becomes 4, and -1 becomes 255.
    result.Charset = static_cast<uint8_t>(ReadInteger(section, "U_CHARSET", 0) & 0xFF);

    // Built aside and assigned at the end, so every field is replaced together.
    InterfaceTexts fresh;
    for (const LanguageKey& k : LanguageKeys()) {
        switch (k.Use) {
        case Use::Text:
            fresh.*k.Text = ReadString(section, k.Key, k.DefaultText);
            break;
        case Use::Caption:
            result.Captions.*k.Caption = ReadString(section, k.Key, k.DefaultText);
            break;
        case Use::ReportKindName:
            // The key read depends on the report kind: with reportKind 2 it is M_SETEX1RES2.
            fresh.M_SETEX1RES = ReadString(section, "M_SETEX1RES" + std::to_string(reportKind), k.DefaultText);
            break;
        // The "don't know" text has two candidate keys, so it is settled after the loop.
        case Use::DontKnow:
        case Use::Unused:
            break;
        }
    }

    // M_NOTKNOWW wins when it holds more than blanks; otherwise RSNOTKNOWW is read, then the
    // default. `trimmed` is a view into `preferred`, which must stay alive until the text is
    // copied.
    const std::string preferred = ReadString(section, "M_NOTKNOWW", "");
    const std::string_view trimmed = TrimBlanks(preferred);
    fresh.RSNOTKNOWW =
        trimmed.empty() ? ReadString(section, "RSNOTKNOWW", DefaultInterfaceTexts().RSNOTKNOWW) : std::string(trimmed);
    fresh.NoExamineeText = DefaultInterfaceTexts().NoExamineeText;

    // Copied before the move below, which leaves the strings in `fresh` unspecified.
    result.DontKnowCaption = fresh.RSNOTKNOWW;
    texts = std::move(fresh);
    return result;
}

LanguageLoadResult LoadInterfaceTexts(InterfaceTexts& texts, int32_t languageIndex, const QString& languageFilePath,
                                      const QString& programDir, const QString& currentDir, bool textsInExam,
                                      const TextLines& examText, int32_t reportKind) {
    const std::string sectionName = std::to_string(languageIndex);
    TextLines section;
    if (textsInExam) {
        FindSection(examText, section, sectionName);
        return ApplyLanguageSection(section, reportKind, texts);
    }

    const QString path = LocateLanguageFile(languageFilePath, programDir, currentDir);
    if (path.isEmpty()) {
        FillEmptyWithDefaults(texts);
        // SourceFound is false in this default result, which tells the caller to apply nothing.
        return {};
    }
    QFile file(path);
    // Thrown before `texts` is touched, so a failed open leaves the previous texts whole.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(ToCp1251(path));
    const QByteArray bytes = file.readAll();
    const TextLines source(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    FindSection(source, section, sectionName);
    LanguageLoadResult result = ApplyLanguageSection(section, reportKind, texts);
    result.SourcePath = path;
    return result;
}

} // namespace kavro
