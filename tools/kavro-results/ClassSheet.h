#pragma once
// The printable class sheet: the runs as a table and the two charts, as a PDF.

#include "ResultRows.h"

namespace kavro::results {

/// Writes the sheet of `rows` to `path`; `heading` says what was chosen. Needs a QApplication. An
/// empty text on success, else what went wrong.
QString WriteClassSheet(const std::vector<ResultRow>& rows, const QString& heading, const QString& chartSubject,
                        const QString& path);

} // namespace kavro::results
