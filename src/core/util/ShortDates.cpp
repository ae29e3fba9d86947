/*
 * Converts between dates and their short text, and compares dates by whole days. ParseShortDate
 * and DayNumber both send the year through ExpandYear, so a two-digit year means the same in text
 * and in comparisons.
 */
#include "util/ShortDates.h"

#include "util/Fields.h"
#include "util/KavroError.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace kavro {

namespace {

constexpr std::array<int, 12> DaysBeforeMonth{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int ToInteger(std::string_view field) {
    std::string_view digits = field;
    // A leading '+' is allowed like '-'; from_chars takes only the '-' itself.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    int value = 0;
    const char* end = digits.data() + digits.size();
    // from_chars would accept the minus left in "+-5" once the plus is gone, so that case is
    // refused here.
    const bool signedTwice = digits.size() != field.size() && !digits.empty() && digits.front() == '-';
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || signedTwice || error != std::errc() || stop != end)
        throw EConvertError::InvalidInteger(field);
    return value;
}

} // namespace

int ExpandYear(int year) {
    const auto y = static_cast<std::uint16_t>(year);
    if (y < 91)
        return y + 2000;
    if (y < 1990)
        return y + 1900;
    return y;
}

int DayNumber(const QDate& date) {
    // Valid dates give numbers above 0, so an invalid one counts as before them all, and two
    // invalid ones as the same day.
    if (!date.isValid())
        return 0;
    const auto y = static_cast<std::uint16_t>(ExpandYear(date.year()) - 1900);
    const int month = date.month();
    // (y + 3) / 4 counts the leap days of earlier years. For 5 March 2006, y is 106: 38690 + 27 +
    // 59 + 5 = 38781.
    int number = 365 * y + (y + 3) / 4 + DaysBeforeMonth[static_cast<std::size_t>(month - 1)] + date.day();
    if (y % 4 == 0 && month > 2)
        ++number;
    return number;
}

bool CompareDates(DayOrder order, const QDate& first, const QDate& second) {
    const int n1 = DayNumber(first);
    const int n2 = DayNumber(second);
    switch (order) {
    case DayOrder::Same:
        return n1 == n2;
    case DayOrder::Different:
        return n1 != n2;
    case DayOrder::After:
        return n1 > n2;
    case DayOrder::NotBefore:
        return n1 >= n2;
    case DayOrder::Before:
        return n1 < n2;
    case DayOrder::NotAfter:
        return n1 <= n2;
    }
    return false;
}

std::string FormatShortDate(const QDate& date) {
    char text[16];
    // The second remainder keeps negative years within 0..99. The century is lost: ParseShortDate
    // restores only 1991 to 2090.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.day(), date.month(), ((date.year() % 100) + 100) % 100);
    return text;
}

QDate ParseShortDate(std::string_view text) {
    std::array<std::string, 3> fields;
    const int separators = SplitFields(text, '/', fields);
    if (separators > 2) {
        // More than three fields: the year field is everything after the second slash, which no integer is.
        const std::size_t second = text.find('/', text.find('/') + 1);
        fields[2] = std::string(text.substr(second + 1));
    }
    // A missing field is still empty here and throws, as "5/3" does for its year.
    const int day = ToInteger(fields[0]);
    const int month = ToInteger(fields[1]);
    const int year = ExpandYear(ToInteger(fields[2]));
    if (!QDate::isValid(year, month, day))
        throw EConvertError("Invalid argument to date encode");
    return QDate(year, month, day);
}

} // namespace kavro
