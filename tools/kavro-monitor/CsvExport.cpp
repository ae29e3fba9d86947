#include "CsvExport.h"

#include "results/CsvCells.h"

namespace kavro::monitor {

namespace {

QString StateText(RunState state) {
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

QString SinceText(const RunRecord& run, const QDateTime& now) {
    const qint64 seconds = std::max<qint64>(0, run.LastMessageAt.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("%1 s ago").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s ago").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min ago").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

int Wrong(const RunRecord& run) {
    return run.Answered - run.Right - run.DontKnow;
}

QString LocalTime(const QDateTime& at, const QTimeZone& zone) {
    if (!at.isValid())
        return {};
    const QDateTime local = at.toTimeZone(zone);
    // An explicit offset, so that the text says "+03:00" rather than nothing or "Z".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

RunState StateOf(const RunRecord& run, const QDateTime& now) {
    if (run.Grade == QLatin1String("unfinished"))
        return RunState::Unfinished;
    if (!run.Grade.isEmpty())
        return RunState::Finished;
    const bool silent = run.LastMessageAt.secsTo(now) > InterruptedAfterSeconds;
    if (!run.ConnectionOpen && silent)
        return RunState::Interrupted;
    return run.ConnectionLost ? RunState::ConnectionLost : RunState::InProgress;
}

QString PercentText(const RunRecord& run) {
    if (!run.QuestionCount || *run.QuestionCount <= 0)
        return {};
    return QString::number(static_cast<qint64>(run.Right) * 100 / *run.QuestionCount);
}

QStringList RunColumnTitles() {
    return {QStringLiteral("Workstation"), QStringLiteral("Client"),  QStringLiteral("Group"),
            QStringLiteral("Name"),        QStringLiteral("Subject"), QStringLiteral("Answered"),
            QStringLiteral("Right"),       QStringLiteral("Wrong"),   QStringLiteral("Don't know"),
            QStringLiteral("Percent"),     QStringLiteral("Grade"),   QStringLiteral("Last message")};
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
        return QStringLiteral("%1 of %2")
            .arg(run.Answered)
            .arg(run.QuestionCount ? QString::number(*run.QuestionCount) : QStringLiteral("?"));
    case RightColumn:
        return QString::number(run.Right);
    case WrongColumn:
        return QString::number(Wrong(run));
    case DontKnowColumn:
        return QString::number(run.DontKnow);
    case PercentColumn: {
        const QString percent = PercentText(run);
        return percent.isEmpty() ? percent : percent + u'%';
    }
    case GradeColumn: {
        const RunState state = StateOf(run, now);
        return state == RunState::Finished ? run.Grade : StateText(state);
    }
    case LastMessageColumn:
        return SinceText(run, now);
    default:
        return {};
    }
}

QStringList RunRowTexts(const RunRecord& run, const QDateTime& now) {
    QStringList cells;
    for (int column = 0; column < RunColumnCount; ++column)
        cells << RunCellText(run, column, now);
    return cells;
}

QByteArray RunsCsv(const std::vector<RunRecord>& runs, const QDateTime& now, const QTimeZone& zone) {
    QByteArray out(Utf8ByteOrderMark.data(), static_cast<qsizetype>(Utf8ByteOrderMark.size()));
    out += CsvLine({QStringLiteral("Workstation"), QStringLiteral("Client"), QStringLiteral("Group"),
                    QStringLiteral("Name"), QStringLiteral("Subject"), QStringLiteral("Questions"),
                    QStringLiteral("Answered"), QStringLiteral("Right"), QStringLiteral("Wrong"),
                    QStringLiteral("Don't know"), QStringLiteral("Percent"), QStringLiteral("Grade"),
                    QStringLiteral("State"), QStringLiteral("Started"), QStringLiteral("Last message")});
    for (const RunRecord& r : runs) {
        const RunState state = StateOf(r, now);
        out += CsvLine({r.Address, QString::number(r.ClientNumber), r.Group, r.Name, r.Subject,
                        r.QuestionCount ? QString::number(*r.QuestionCount) : QString(), QString::number(r.Answered),
                        QString::number(r.Right), QString::number(Wrong(r)), QString::number(r.DontKnow),
                        PercentText(r), state == RunState::Finished ? r.Grade : QString(), StateText(state),
                        LocalTime(r.StartedAt, zone), LocalTime(r.LastMessageAt, zone)});
    }
    return out;
}

} // namespace kavro::monitor
