#pragma once
// Small stateless helpers: the two-digit-year window and day-granular date comparison used for exam
// expiry, the short date text of journals and reports, "@"-separated records and path joining.

#include <QDate>
#include <QString>
#include <span>
#include <string>
#include <string_view>

namespace kavro {

/// Two-digit year window on the year taken as an unsigned 16-bit number: below 91 -> +2000,
/// 91..1989 -> +1900, 1990 and above unchanged.
int ExpandYear(int year);

/// Day number of the date, through ExpandYear, for day-granular comparison; 0 for an invalid date.
int DayNumber(const QDate& date);

/// Compares the day numbers of `first` and `second`: 0 =, 1 <>, 2 >, 3 >=, 4 <, 5 <=; other codes false.
bool CompareDates(int code, const QDate& first, const QDate& second);

/// "dd/mm/yy" with literal slashes, e.g. 05/03/06.
std::string FormatShortDate(const QDate& date);

/// Day/month/year separated by "/", the year through ExpandYear. Throws EConvertError
/// ("'%s' is not a valid integer value" or "Invalid argument to date encode").
QDate ParseShortDate(std::string_view text);

/// `directory` + separator + `name`; a directory already ending in '/' or '\' gets none. A directory
/// written the Windows way (\\server\share, or backslashes only) gets a backslash, any other '/'.
QString JoinPath(const QString& directory, const QString& name);

/// Splits `text` at `separator` into `fields` (all emptied first); fields beyond the list's size are
/// dropped. Answers the number of separators met in the whole text.
int SplitFields(std::string_view text, char separator, std::span<std::string> fields);

/// Field `index` (0..9) of `text` split into ten fields; empty when the text does not reach it or the
/// index is outside 0..9.
std::string FieldAt(std::string_view text, char separator, int index);

/// The per-user temporary directory, ending in a separator.
QString GetTempDirectory();

/// Lists the file among the user's recently used documents (the freedesktop recently-used list);
/// failures are silent.
void AddToRecentDocuments(const QString& path);

} // namespace kavro
