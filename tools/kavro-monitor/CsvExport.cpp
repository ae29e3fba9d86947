/*
 * Turns a run record into text for two readers: table cells in the interface's language and CSV
 * lines with fixed words. Both take the state from StateOf, which derives it from the record and
 * the caller's `now`, and both share PercentText and Wrong, so their figures agree. Nothing here
 * reads the clock, so one `now` used for a whole table gives rows that fit together.
 */
#include "CsvExport.h"

#include "results/CsvCells.h"

#include <QCoreApplication>

namespace kavro::monitor {

namespace {

// The CSV's words, read by spreadsheets and scripts: the same in every language.
QString StateWord(RunState state) {
    // No default label, so that a compiler can warn when a new RunState has no word here;
    // RunStateText needs the same case added.
    switch (state) {
    case RunState::InProgress:
        return QStringLiteral("in progress");
    case RunState::Finished:
        return QStringLiteral("finished");
    case RunState::Unfinished:
        return QStringLiteral("unfinished");
    case RunState::ConnectionLost:
        return QStringLiteral("connection lost");
    case RunState::Interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

// Derived, not stored: 10 answered with 6 right and 1 "don't know" leave 3 wrong. Questions not
// yet answered are not counted.
int Wrong(const RunRecord& run) {
    return run.Answered - run.Right - run.DontKnow;
}

QString LocalTime(const QDateTime& at, const QTimeZone& zone) {
    if (!at.isValid())
        return {};
    // The offset is the zone's at that very moment, so times on either side of a clock change
    // carry different ones. 09:00 UTC in a zone three hours ahead becomes 12:00:00+03:00.
    const QDateTime local = at.toTimeZone(zone);
    // An explicit offset, so that the text says "+03:00" rather than nothing or "Z".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QString RunStateText(RunState state) {
    switch (state) {
    case RunState::InProgress:
        return QCoreApplication::translate("Monitor", "in progress");
    case RunState::Finished:
        return QCoreApplication::translate("Monitor", "finished");
    case RunState::Unfinished:
        return QCoreApplication::translate("Monitor", "unfinished");
    case RunState::ConnectionLost:
        return QCoreApplication::translate("Monitor", "connection lost");
    case RunState::Interrupted:
        return QCoreApplication::translate("Monitor", "interrupted");
    }
    return {};
}

QString SinceText(qint64 seconds) {
    // A message stamped later than `now` would give a negative age; it shows as "0 s ago".
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 60)
        return QCoreApplication::translate("Monitor", "%1 s ago").arg(seconds);
    if (seconds < 3600)
        return QCoreApplication::translate("Monitor", "%1 min %2 s ago").arg(seconds / 60).arg(seconds % 60);
    // The remainder of the hour in whole minutes, seconds dropped: 3725 s gives "1 h 2 min ago".
    return QCoreApplication::translate("Monitor", "%1 h %2 min ago").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString AnsweredText(int answered, const std::optional<int>& questions) {
    return QCoreApplication::translate("Monitor", "%1 of %2")
        .arg(answered)
        .arg(questions ? QString::number(*questions) : QStringLiteral("?"));
}

// The order of the tests matters: a grade, once there, decides the state whatever the connection
// does, and only a run without one is judged by its connection and silence.
RunState StateOf(const RunRecord& run, const QDateTime& now) {
    // The grade field also carries this word for a run that ended without a grade, so it must be
    // tested before the check for any non-empty grade.
    if (run.Grade == QLatin1String("unfinished"))
        return RunState::Unfinished;
    if (!run.Grade.isEmpty())
        return RunState::Finished;
    // Strictly more than the limit: at exactly 600 s the run is not yet silent. With an invalid
    // time secsTo() gives 0, which also counts as not silent.
    const bool silent = run.LastMessageAt.secsTo(now) > InterruptedAfterSeconds;
    if (!run.ConnectionOpen && silent)
        return RunState::Interrupted;
    return run.ConnectionLost ? RunState::ConnectionLost : RunState::InProgress;
}

QString PercentText(const RunRecord& run) {
    // Guards the division below as well as the unknown count.
    if (!run.QuestionCount || *run.QuestionCount <= 0)
        return {};
    // Widened before multiplying so that the product cannot overflow an int. The division
    // truncates: 2 right of 3 gives 66, not 67.
    return QString::number(static_cast<qint64>(run.Right) * 100 / *run.QuestionCount);
}

QStringList RunColumnTitles() {
    return {
        QCoreApplication::translate("Monitor", "Workstation"), QCoreApplication::translate("Monitor", "Client"),
        QCoreApplication::translate("Monitor", "Group"),       QCoreApplication::translate("Monitor", "Name"),
        QCoreApplication::translate("Monitor", "Subject"),     QCoreApplication::translate("Monitor", "Answered"),
        QCoreApplication::translate("Monitor", "Right"),       QCoreApplication::translate("Monitor", "Wrong"),
        QCoreApplication::translate("Monitor", "Don't know"),  QCoreApplication::translate("Monitor", "Percent"),
        QCoreApplication::translate("Monitor", "Grade"),       QCoreApplication::translate("Monitor", "Last message")};
}

QString RunCellText(const RunRecord& run, int column, const QDateTime& now) {
    switch (column) {
    case WorkstationColumn:
        return run.Address;
    case ClientColumn:
        return QString::number(run.ClientNumber);
    case GroupColumn:
        return VisibleText(run.Group);
    case NameColumn:
        return VisibleText(run.Name);
    case SubjectColumn:
        return VisibleText(run.Subject);
    case AnsweredColumn:
        return AnsweredText(run.Answered, run.QuestionCount);
    case RightColumn:
        return QString::number(run.Right);
    case WrongColumn:
        return QString::number(Wrong(run));
    case DontKnowColumn:
        return QString::number(run.DontKnow);
    case PercentColumn: {
        const QString percent = PercentText(run);
        // An unknown percentage stays an empty cell rather than a lone "%".
        return percent.isEmpty() ? percent : percent + u'%';
    }
    case GradeColumn: {
        const RunState state = StateOf(run, now);
        // The table has no state column, so any state but Finished takes the grade's place here;
        // the CSV keeps the two apart.
        return state == RunState::Finished ? run.Grade : RunStateText(state);
    }
    case LastMessageColumn:
        return SinceText(run.LastMessageAt.secsTo(now));
    default:
        return {};
    }
}

QStringList RunRowTexts(const RunRecord& run, const QDateTime& now) {
    QStringList cells;
    // Relies on RunColumn counting from 0 without gaps. A new column needs its enumerator, its
    // title in RunColumnTitles at the same place and its case in RunCellText, which otherwise
    // leaves the cell empty.
    for (int column = 0; column < RunColumnCount; ++column)
        cells << RunCellText(run, column, now);
    return cells;
}

QByteArray RunsCsv(const std::vector<RunRecord>& runs, const QDateTime& now, const QTimeZone& zone) {
    QByteArray out(Utf8ByteOrderMark.data(), static_cast<qsizetype>(Utf8ByteOrderMark.size()));
    // These fifteen titles and the cells of each line below are matched by position alone; change
    // both together.
    out += CsvLine({QStringLiteral("Workstation"), QStringLiteral("Client"), QStringLiteral("Group"),
                    QStringLiteral("Name"), QStringLiteral("Subject"), QStringLiteral("Questions"),
                    QStringLiteral("Answered"), QStringLiteral("Right"), QStringLiteral("Wrong"),
                    QStringLiteral("Don't know"), QStringLiteral("Percent"), QStringLiteral("Grade"),
                    QStringLiteral("State"), QStringLiteral("Started"), QStringLiteral("Last message")});
    for (const RunRecord& r : runs) {
        const RunState state = StateOf(r, now);
        // Group, name and subject go to CsvLine as stored, without the VisibleText the table uses.
        // An unknown question count, a missing grade and an invalid time become empty cells, so
        // the later columns keep their places.
        out += CsvLine({r.Address, QString::number(r.ClientNumber), r.Group, r.Name, r.Subject,
                        r.QuestionCount ? QString::number(*r.QuestionCount) : QString(), QString::number(r.Answered),
                        QString::number(r.Right), QString::number(Wrong(r)), QString::number(r.DontKnow),
                        PercentText(r), state == RunState::Finished ? r.Grade : QString(), StateWord(state),
                        LocalTime(r.StartedAt, zone), LocalTime(r.LastMessageAt, zone)});
    }
    return out;
}

} // namespace kavro::monitor
