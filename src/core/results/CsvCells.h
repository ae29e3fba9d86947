#pragma once
// Cells of the CSV files teachers open in a spreadsheet program: typed texts (names, groups, subjects)
// may hold line breaks, control characters or the start of a formula, and none of that may reach a cell
// as it stands.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

namespace kavro {

/// The text with every line break and tab as a blank and every other control character as its visible
/// picture (NUL as U+2400, ESC as U+241B, DEL as U+2421, C1 controls as U+FFFD), for a table or a log.
QString VisibleText(const QString& text);

/// VisibleText, with a leading apostrophe when the text begins with "=", "+", "-", "@" or a control
/// character, so that a spreadsheet program takes the cell as text and never as a formula.
QString InertCellText(const QString& text);

/// One CSV field in UTF-8: InertCellText, quoted (quotes doubled) when it holds a comma, a semicolon or a
/// quote.
QByteArray CsvCell(const QString& text);

/// A CSV line of `cells` (each through CsvCell), separated by commas and ended by CR LF.
QByteArray CsvLine(const QStringList& cells);

/// A number as a CSV field: no mark of text, whatever its sign, so that it stays a number.
QByteArray CsvNumber(double value);

/// A CSV line of fields already made (CsvCell, CsvNumber), separated by commas and ended by CR LF.
QByteArray CsvFields(const std::vector<QByteArray>& fields);

/// The UTF-8 byte-order mark that tells a spreadsheet program the file is UTF-8.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace kavro
