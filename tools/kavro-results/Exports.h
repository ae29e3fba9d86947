#pragma once
// The spreadsheet exports of the shown runs: CSV (UTF-8 with a byte-order mark, so spreadsheet
// programs take the Cyrillic right) and xlsx (numbers as numbers, dates as dates).

#include "ItemAnalysis.h"
#include "ResultRows.h"

#include <QByteArray>
#include <QString>
#include <functional>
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
/// Runs `write` on a temporary file beside `path`, which takes the name of `path` only once it was written
/// whole and synced: an export that fails (a full disk, a killed program) leaves the file it was to
/// replace as it was. `looksWhole` checks the file's last bytes. Empty on success, else the message.
/// `bytes` as the file `path`, whole or not at all (WriteWholeOrNothing).
QString WriteBytesWhole(const QString& path, const QByteArray& bytes);
QString WriteWholeOrNothing(const QString& path, const std::function<QString(const QString& temporary)>& write,
                            const std::function<bool(const QByteArray& tail)>& looksWhole = {});

/// The item analysis of each subject of the rows, then a blank line and the summary per group and
/// subject: CSV as RunsCsv, shares as percentages rounded to one decimal.
QByteArray ItemsCsv(const std::vector<ResultRow>& rows, const ChoicesOf& choices);
/// The same as an xlsx file of two sheets.
QString WriteItemsXlsx(const std::vector<ResultRow>& rows, const ChoicesOf& choices, const QString& path);

} // namespace kavro::results
