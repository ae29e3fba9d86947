#pragma once
// Date patterns as language files write them ("Сегодня - dddd, d mmmm yyyy"): d dd ddd dddd for the
// day, m mm mmm mmmm for the month, yy yyyy for the year, text in quotes copied as it is, every
// other character copied.

#include <QDate>
#include <QLocale>
#include <string>
#include <string_view>

namespace kavro {

/// `pattern` (Windows-1251) applied to `date`, with day and month names from `locale`.
std::string FormatDatePattern(std::string_view pattern, const QDate& date, const QLocale& locale);

/// The locale whose day and month names suit a language of this Windows character set.
QLocale LocaleForCharset(int charset);

} // namespace kavro
