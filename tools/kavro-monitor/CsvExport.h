#pragma once
// What a run looks like to the teacher: the table's cells and the CSV export (UTF-8, RFC 4180).

#include "MonitorStore.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace kavro::monitor {

/// The table's column titles, in order.
QStringList RunColumnTitles();
/// The cells of one run's row at `now`.
QStringList RunRowTexts(const RunRecord& run, const QDateTime& now);

/// One field, quoted when it holds a comma, a quote or a line break (quotes doubled).
QByteArray CsvField(const QString& text);
/// A header line and a line per run, CR LF after each.
QByteArray RunsCsv(const std::vector<RunRecord>& runs);

} // namespace kavro::monitor
