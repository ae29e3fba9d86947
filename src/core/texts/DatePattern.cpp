/*
 * Writes a date through a pattern in one pass from left to right. Each step takes a quoted text, a
 * run of one pattern letter in either case, or a single other character, and moves past what it
 * used. The result is gathered as Unicode, because the locale's names come that way, and becomes
 * Windows-1251 at the end.
 */
#include "texts/DatePattern.h"

#include "texts/Cp1251.h"

namespace kavro {

namespace {

size_t RunLength(std::string_view pattern, size_t at) {
    const char letter = static_cast<char>(FoldCase(static_cast<unsigned char>(pattern[at])));
    size_t end = at;
    while (end < pattern.size() && static_cast<char>(FoldCase(static_cast<unsigned char>(pattern[end]))) == letter)
        ++end;
    return end - at;
}

QString Number(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

std::string FormatDatePattern(std::string_view pattern, const QDate& date, const QLocale& locale) {
    QString out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const size_t close = pattern.find(c, i + 1);
            // Without a closing quote the rest of the pattern is copied; an empty pair of quotes
            // adds nothing.
            const size_t end = close == std::string_view::npos ? pattern.size() : close;
            out += FromCp1251(pattern.substr(i + 1, end - i - 1));
            i = end == pattern.size() ? end : end + 1;
            continue;
        }
        const char lower = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
        if (lower != 'd' && lower != 'm' && lower != 'y') {
            out += FromCp1251(pattern.substr(i, 1));
            ++i;
            continue;
        }
        size_t run = RunLength(pattern, i);
        if (lower == 'd') {
            // Letters beyond four stay for the next step: "ddddd" gives the long day name and then
            // the day number.
            run = std::min<size_t>(run, 4);
            out += run == 1   ? QString::number(date.day())
                   : run == 2 ? Number(date.day(), 2)
                   : run == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                              : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (lower == 'm') {
            run = std::min<size_t>(run, 4);
            // The long name is the form used beside a day number, which in Russian is the
            // genitive, as in "5 мая".
            out += run == 1   ? QString::number(date.month())
                   : run == 2 ? Number(date.month(), 2)
                   : run == 3 ? locale.standaloneMonthName(date.month(), QLocale::ShortFormat)
                              : locale.monthName(date.month(), QLocale::LongFormat);
        } else {
            // Three letters give the full year like four, and one gives two digits like two: 2024
            // becomes "2024" for "yyy" and "24" for "y".
            run = run >= 3 ? std::min<size_t>(run, 4) : std::min<size_t>(run, 2);
            out += run <= 2 ? Number(date.year() % 100, 2) : QString::number(date.year());
        }
        i += run;
    }
    return ToCp1251(out);
}

QLocale LocaleForCharset(int charset) {
    switch (charset) {
    case 204: // Cyrillic
        return QLocale(QLocale::Russian, QLocale::Russia);
    case 161:
        return QLocale(QLocale::Greek);
    case 162:
        return QLocale(QLocale::Turkish);
    case 238: // Central European
        return QLocale(QLocale::Polish);
    default:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    }
}

} // namespace kavro
