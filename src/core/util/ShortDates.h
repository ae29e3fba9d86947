#pragma once
// Dates as journals, reports and exam expiry keep them: the two-digit-year window, day-granular
// comparison and the short "dd/mm/yy" text.

#include <QDate>
#include <string>
#include <string_view>

namespace kavro {

/// Two-digit year window on the year taken as an unsigned 16-bit number: below 91 -> +2000,
/// 91..1989 -> +1900, 1990 and above unchanged.
int ExpandYear(int year);

/// Day number of the date, through ExpandYear, for day-granular comparison; 0 for an invalid date.
int DayNumber(const QDate& date);

/// How the day of the first date of CompareDates must stand to the second's.
enum class DayOrder { Same, Different, After, NotBefore, Before, NotAfter };

/// Whether the day numbers of `first` and `second` stand in `order`.
bool CompareDates(DayOrder order, const QDate& first, const QDate& second);

/// "dd/mm/yy" with literal slashes, e.g. 05/03/06.
std::string FormatShortDate(const QDate& date);

/// Day/month/year separated by "/", the year through ExpandYear. Throws EConvertError
/// ("'%s' is not a valid integer value" or "Invalid argument to date encode").
QDate ParseShortDate(std::string_view text);

} // namespace kavro
