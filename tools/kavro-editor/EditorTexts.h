#pragma once
// The words of the key table in the interface's language, and the conversions the fields need.

#include "files/ExamKeys.h"

#include <QList>
#include <QString>
#include <string>
#include <string_view>

namespace kavro::editor {

/// True when the system's language (QLocale's default) is Russian: the table's Russian words are used.
bool RussianInterface();

QString KeyLabel(const ExamKey& key);
QString KeyHelp(const ExamKey& key);
QString GroupLabel(KeyGroup group);

/// A value as a multi-line field shows it: "&<hr>" as line breaks.
QString MultiLineShown(std::string_view value);

/// Text typed into a field as Windows-1251; false when it holds a character the code page cannot hold.
bool TypedToCp1251(const QString& text, std::string& bytes);

/// The characters of `text` that Windows-1251 cannot hold, each once.
QList<char32_t> UnwritableCharacters(const QString& text);

/// What a teacher may write instead of `c` in Windows-1251 ("^3" for "³", "ro" for "ρ"), or empty when
/// there is no plain replacement (a formula then goes into a picture question).
QString ReplacementFor(char32_t c);

} // namespace kavro::editor
