#pragma once
// The words of the key table in the interface's language, and the conversions the fields need.

#include "files/ExamKeys.h"

#include <QColor>
#include <QFont>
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

/// The value a font key gets from a font chosen in the font dialog, "name,style,charset,colour,pitch,size"
/// as the exam writes it: the charset, colour and pitch of `current` (the key's value as it was) stay.
std::string FontValue(const QFont& chosen, std::string_view current);
/// The font a font key's value stands for (its default when the value is empty or broken).
QFont FontOfValue(std::string_view value);

/// The value a colour key gets from a colour chosen in the colour dialog: "$00BBGGRR", as exams write it.
std::string ColourValue(const QColor& chosen);
/// The colour a colour key's value stands for, `fallback` when it names none or a system colour.
QColor ColourOfValue(std::string_view value, const QColor& fallback);

/// The characters of `text` that Windows-1251 cannot hold, each once.
QList<char32_t> UnwritableCharacters(const QString& text);

/// What a teacher may write instead of `c` in Windows-1251 ("^3" for "³", "ro" for "ρ"), or empty when
/// there is no plain replacement (a formula then goes into a picture question).
QString ReplacementFor(char32_t c);

} // namespace kavro::editor
