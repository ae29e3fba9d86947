#pragma once
// What a run looks like to the teacher: the table's cells in the interface's language and the CSV export
// (UTF-8 with a byte-order mark, typed texts made inert, local times with their offset, English words).

#include "MonitorStore.h"

#include <QByteArray>
#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace kavro::monitor {

/// A run without a result whose connection is gone (the monitor was killed, the line cut) is given up
/// after this much silence. A workstation thinking over a question keeps its connection and never is.
inline constexpr qint64 InterruptedAfterSeconds = 10 * 60;

/// A run whose connection closed before its result shows ConnectionLost at once, until the workstation
/// takes it up again or the silence makes it Interrupted.
enum class RunState { InProgress, Finished, Unfinished, ConnectionLost, Interrupted };
RunState StateOf(const RunRecord& run, const QDateTime& now);
/// A state as the table shows it, in the interface's language (the CSV keeps its English words).
QString RunStateText(RunState state);
/// The age of the last message, "12 s ago", in the interface's language.
QString SinceText(qint64 seconds);
/// "3 of 25": the questions answered of those the run has ("?" while unknown).
QString AnsweredText(int answered, const std::optional<int>& questions);

/// The right answers as a whole percentage of the questions, the fraction dropped, as the workstation
/// counts it before any don't-know allowance; empty while the number of questions is unknown.
QString PercentText(const RunRecord& run);

/// The table's columns, in order.
enum RunColumn {
    WorkstationColumn,
    ClientColumn,
    GroupColumn,
    NameColumn,
    SubjectColumn,
    AnsweredColumn,
    RightColumn,
    WrongColumn,
    DontKnowColumn,
    PercentColumn,
    GradeColumn,
    LastMessageColumn,
    RunColumnCount
};
/// The table's column titles, in order, in the interface's language (the CSV's header stays English).
QStringList RunColumnTitles();
/// The text of one cell of a run's row at `now`.
QString RunCellText(const RunRecord& run, int column, const QDateTime& now);
/// The cells of one run's row at `now`.
QStringList RunRowTexts(const RunRecord& run, const QDateTime& now);

/// A byte-order mark, a header line and a line per run, CR LF after each; times in `zone` with their
/// offset, states as at `now`.
QByteArray RunsCsv(const std::vector<RunRecord>& runs, const QDateTime& now,
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace kavro::monitor
