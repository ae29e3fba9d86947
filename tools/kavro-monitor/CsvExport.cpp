#include "CsvExport.h"

namespace kavro::monitor {

QStringList RunColumnTitles() {
    return {QStringLiteral("Workstation"), QStringLiteral("Client"),     QStringLiteral("Group"),
            QStringLiteral("Name"),        QStringLiteral("Subject"),    QStringLiteral("Answered"),
            QStringLiteral("Right"),       QStringLiteral("Don't know"), QStringLiteral("Grade"),
            QStringLiteral("Last message")};
}

QStringList RunRowTexts(const RunRecord& run, const QDateTime& now) {
    const QString count = run.QuestionCount ? QString::number(*run.QuestionCount) : QStringLiteral("?");
    const qint64 seconds = std::max<qint64>(0, run.LastMessageAt.secsTo(now));
    const QString since = seconds < 60 ? QStringLiteral("%1 s ago").arg(seconds)
                          : seconds < 3600
                              ? QStringLiteral("%1 min %2 s ago").arg(seconds / 60).arg(seconds % 60)
                              : QStringLiteral("%1 h %2 min ago").arg(seconds / 3600).arg(seconds % 3600 / 60);
    return {run.Address,
            QString::number(run.ClientNumber),
            run.Group,
            run.Name,
            run.Subject,
            QStringLiteral("%1 of %2").arg(run.Answered).arg(count),
            QString::number(run.Right),
            QString::number(run.DontKnow),
            run.Grade,
            since};
}

QByteArray CsvField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', QByteArrayLiteral("\"\""));
    return '"' + bytes + '"';
}

QByteArray RunsCsv(const std::vector<RunRecord>& runs) {
    QByteArray out = "workstation,client_number,group,name,subject,answered,question_count,right,dont_know,grade,"
                     "started_at,last_message_at\r\n";
    for (const RunRecord& r : runs) {
        const QStringList fields{r.Address,
                                 QString::number(r.ClientNumber),
                                 r.Group,
                                 r.Name,
                                 r.Subject,
                                 QString::number(r.Answered),
                                 r.QuestionCount ? QString::number(*r.QuestionCount) : QString(),
                                 QString::number(r.Right),
                                 QString::number(r.DontKnow),
                                 r.Grade,
                                 r.StartedAt.toUTC().toString(Qt::ISODateWithMs),
                                 r.LastMessageAt.toUTC().toString(Qt::ISODateWithMs)};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            out += CsvField(fields[i]);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace kavro::monitor
