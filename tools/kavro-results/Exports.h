#pragma once
// The spreadsheet exports of the shown runs: CSV (UTF-8 with a byte-order mark, so spreadsheet
// programs take the Cyrillic right) and xlsx (numbers as numbers, dates as dates).

#include "ItemAnalysis.h"
#include "ResultRows.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace kavro::results {

/// Date and time as ISO 8601 in local time with the offset; empty when the time is unknown.
QString IsoWhen(const ResultRow& row);

/// The CSV of the rows: byte-order mark, a header line, one run a line, CR LF. Its first column is
/// the moment (IsoWhen), its second the date alone.
QByteArray RunsCsv(const std::vector<ResultRow>& rows);

/// Writes the xlsx file: a sheet of runs, one of per-question figures of each subject and the summary
/// per group and subject. An empty text on success, else what went wrong.
QString WriteXlsx(const std::vector<ResultRow>& rows, const QString& path);

/// The item analysis of each subject of the rows, then a blank line and the summary per group and
/// subject: CSV as RunsCsv, shares as percentages rounded to one decimal.
QByteArray ItemsCsv(const std::vector<ResultRow>& rows, const ChoicesOf& choices);
/// The same as an xlsx file of two sheets.
QString WriteItemsXlsx(const std::vector<ResultRow>& rows, const ChoicesOf& choices, const QString& path);

} // namespace kavro::results
