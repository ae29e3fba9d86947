#include "MonitorStore.h"

#include "texts/Cp1251.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <stdexcept>

namespace kavro::monitor {

namespace {

// UTC with milliseconds gives text of one width that sorts by time, which MAX(received_at) in
// LoadRuns relies on. 10:30 at +02:00 is stored as 08:30 with a "Z".
QString Stamp(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime FromStamp(const QVariant& value) {
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// A null string would be bound as NULL; an absent field is an empty text.
QString Text(const std::string& cp1251) {
    const QString text = FromCp1251(cp1251);
    return text.isNull() ? QStringLiteral("") : text;
}

std::runtime_error DatabaseError(const QSqlError& error) {
    return std::runtime_error(QCoreApplication::translate("Monitor", "database: %1").arg(error.text()).toStdString());
}

// IF NOT EXISTS leaves the tables of an existing file as they are, so a column added here would
// not appear in a database made earlier. A NULL run_id is a message that belongs to no run, a NULL
// question_count a run that began without its INFO.
const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS connections (id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL, "
    "opened_at TEXT NOT NULL, closed_at TEXT)",
    "CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY AUTOINCREMENT, connection_id INTEGER NOT NULL, "
    "address TEXT NOT NULL, client_number INTEGER NOT NULL, group_name TEXT NOT NULL, name TEXT NOT NULL, "
    "subject TEXT NOT NULL, question_count INTEGER, started_at TEXT NOT NULL)",
    // mark: the ANSWER's '0', '1' or '2'; outcome: a RESULT's grade or "unfinished".
    "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY AUTOINCREMENT, connection_id INTEGER NOT NULL, "
    "run_id INTEGER, received_at TEXT NOT NULL, kind TEXT NOT NULL, parsed INTEGER NOT NULL, raw BLOB NOT NULL, "
    "mark TEXT, outcome TEXT)",
};

// The schema's version (SQLite's user_version): 0 for the databases of the first release, whose tables
// the statements above create; each step below adds to them, so an older database is read as it was.
// 1: runs.lost_at, when the run's connection closed before its result (NULL while it is not lost).
constexpr int SchemaVersion = 1;

// Shared by the insert and by Count, so that a run shows the same grade live as after a restart.
QString Outcome(const MonitorMessage& m) {
    return m.Unfinished ? QStringLiteral("unfinished") : QString::number(m.Grade);
}

} // namespace

MonitorStore::MonitorStore(const QString& path) {
    static QAtomicInteger<int> instances;
    connectionName = QStringLiteral("kavro-monitor-%1").arg(instances.fetchAndAddRelaxed(1));
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        throw std::runtime_error(QCoreApplication::translate("Monitor", "cannot open the database %1: %2")
                                     .arg(path, db.lastError().text())
                                     .toStdString());
    QSqlQuery setup(db);
    // WAL: a commit is one append, and a killed process leaves every committed message behind.
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000"})
        if (!setup.exec(QLatin1String(statement)))
            throw std::runtime_error(QCoreApplication::translate("Monitor", "cannot set up the database: %1")
                                         .arg(setup.lastError().text())
                                         .toStdString());
    for (const char* statement : Schema)
        if (!setup.exec(QLatin1String(statement)))
            throw std::runtime_error(QCoreApplication::translate("Monitor", "cannot create the tables: %1")
                                         .arg(setup.lastError().text())
                                         .toStdString());
    Migrate();

    const auto prepare = [this](const char* sql) {
        auto query = std::make_unique<QSqlQuery>(db);
        if (!query->prepare(QLatin1String(sql)))
            throw std::runtime_error("cannot prepare " + std::string(sql) + ": " +
                                     query->lastError().text().toStdString());
        return query;
    };
    insertMessage = prepare("INSERT INTO messages (connection_id, run_id, received_at, kind, parsed, raw, mark, "
                            "outcome) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insertRun = prepare("INSERT INTO runs (connection_id, address, client_number, group_name, name, subject, "
                        "question_count, started_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    LoadRuns();
}

MonitorStore::~MonitorStore() {
    // The order matters: queries must be gone before the database closes, and the member must let
    // go of its handle before removeDatabase, or Qt warns that the connection is still in use.
    insertMessage.reset();
    insertRun.reset();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

void MonitorStore::Exec(QSqlQuery& query) const {
    if (!query.exec())
        throw DatabaseError(query.lastError());
}

void MonitorStore::Migrate() {
    QSqlQuery query(db);
    const auto run = [&](const char* sql) {
        if (!query.exec(QLatin1String(sql)))
            throw std::runtime_error(QCoreApplication::translate("Monitor", "cannot bring the database up to date: %1")
                                         .arg(query.lastError().text())
                                         .toStdString());
    };
    // IMMEDIATE: an export opening the same database at that moment waits, then finds it done.
    run("BEGIN IMMEDIATE");
    try {
        run("PRAGMA user_version");
        const int version = query.next() ? query.value(0).toInt() : 0;
        if (version < 1)
            run("ALTER TABLE runs ADD COLUMN lost_at TEXT");
        if (version < SchemaVersion)
            run("PRAGMA user_version = 1");
        run("COMMIT");
    } catch (...) {
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

qint64 MonitorStore::OpenConnection(const QString& address, const QDateTime& at) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO connections (address, opened_at) VALUES (?, ?)"));
    query.addBindValue(address);
    query.addBindValue(Stamp(at));
    Exec(query);
    const qint64 id = query.lastInsertId().toLongLong();
    connections[id].Address = address;
    return id;
}

qint64 MonitorStore::CloseConnection(qint64 connectionId, const QDateTime& at) {
    const auto found = connections.find(connectionId);
    const qint64 runId = found == connections.end() ? 0 : found->second.RunId;
    const auto trail = trails.find(runId);
    const auto run = runs.find(runId);
    // Only the connection the run goes on over decides: one it left behind (cut off, then taken over by
    // the workstation's new connection) closes without a word.
    const bool lost = trail != trails.end() && run != runs.end() && trail->second.Current == connectionId &&
                      run->second.Grade.isEmpty();
    if (!db.transaction())
        throw DatabaseError(db.lastError());
    try {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE connections SET closed_at = ? WHERE id = ?"));
        query.addBindValue(Stamp(at));
        query.addBindValue(connectionId);
        Exec(query);
        if (lost) {
            query.prepare(QStringLiteral("UPDATE runs SET lost_at = ? WHERE id = ?"));
            query.addBindValue(Stamp(at));
            query.addBindValue(runId);
            Exec(query);
        }
        if (!db.commit())
            throw DatabaseError(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    if (found != connections.end()) {
        Detach(connectionId, found->second);
        connections.erase(found);
    }
    if (lost)
        run->second.ConnectionLost = true;
    return lost ? runId : 0;
}

void MonitorStore::Detach(qint64 connectionId, Connection& connection) {
    const auto trail = trails.find(connection.RunId);
    connection.RunId = 0;
    if (trail == trails.end())
        return;
    const auto run = runs.find(trail->first);
    --trail->second.Connections;
    if (trail->second.Current == connectionId) {
        trail->second.Current = 0;
        if (run != runs.end())
            run->second.ConnectionOpen = false;
    }
    // A run with its result and no connection left hears nothing more: its trail goes.
    if (trail->second.Connections <= 0 && (run == runs.end() || !run->second.Grade.isEmpty()))
        trails.erase(trail);
}

namespace {

// A subject as a journal writes it, line breaks and other control characters as blanks: a workstation
// that tells a run's end from its journal record names the subject so.
QString JournalSubject(QString subject) {
    for (QChar& c : subject) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return subject;
}

} // namespace

qint64 MonitorStore::ResumedRun(const Connection& connection, const MonitorMessage& info, const QDateTime& at) {
    qint64 best = 0;
    for (auto it = trails.begin(); it != trails.end();) {
        const auto found = runs.find(it->first);
        if (found == runs.end() ||
            (it->second.Connections <= 0 && found->second.LastMessageAt.secsTo(at) > ResumableForSeconds)) {
            // Nothing carries it and no workstation may take it up any more.
            it = trails.erase(it);
            continue;
        }
        const RunRecord& r = found->second;
        if (it->first > best && r.Grade.isEmpty() && r.Address == connection.Address && r.Name == Text(info.Name) &&
            r.Group == Text(info.Group) && JournalSubject(r.Subject) == JournalSubject(Text(info.Subject)) &&
            r.QuestionCount == info.QuestionCount && r.LastMessageAt.secsTo(at) <= ResumableForSeconds)
            best = it->first;
        ++it;
    }
    return best;
}

std::unordered_map<int, MonitorStore::Trail::Answer>& MonitorStore::AnswersOf(qint64 runId, Trail& trail) {
    if (trail.Answers)
        return *trail.Answers;
    // A run from before this process: its counted answers, read from where its messages begin.
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT raw, connection_id FROM messages WHERE id >= ? AND run_id = ? AND mark IS NOT NULL"));
    query.addBindValue(trail.FirstMessageId);
    query.addBindValue(runId);
    Exec(query);
    std::unordered_map<int, Trail::Answer> answers;
    while (query.next()) {
        const MonitorMessage m = ParseMonitorMessage(query.value(0).toByteArray());
        if (m.Parsed && m.Kind == MessageKind::Answer)
            answers.emplace(m.Question, Trail::Answer{m.Position, m.Mark, query.value(1).toLongLong()});
    }
    return *(trail.Answers = std::move(answers));
}

MonitorStore::SplitRun MonitorStore::SplitOff(qint64 connectionId, const Connection& connection, const QDateTime& at) {
    const RunRecord& from = runs.at(connection.RunId);
    SplitRun split;
    RunRecord r;
    r.Address = from.Address;
    r.ClientNumber = connectionId;
    r.Group = from.Group;
    r.Name = from.Name;
    r.Subject = from.Subject;
    r.QuestionCount = from.QuestionCount;
    r.StartedAt = connection.TookUpTime;
    r.LastMessageAt = at;
    split.Run = InsertRun(connectionId, std::move(r));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE messages SET run_id = ? WHERE id >= ? AND connection_id = ?"));
    query.addBindValue(split.Run.Id);
    query.addBindValue(connection.TookUpAt);
    query.addBindValue(connectionId);
    Exec(query);
    // Its answers count for it, those the other run had already included.
    query.prepare(QStringLiteral("SELECT id, raw FROM messages WHERE id >= ? AND connection_id = ? AND kind = "
                                 "'ANSWER' AND parsed = 1"));
    query.addBindValue(connection.TookUpAt);
    query.addBindValue(connectionId);
    Exec(query);
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("UPDATE messages SET mark = ? WHERE id = ?"));
    while (query.next()) {
        const MonitorMessage m = ParseMonitorMessage(query.value(1).toByteArray());
        if (!split.Answers.emplace(m.Question, Trail::Answer{m.Position, m.Mark, connectionId}).second)
            continue;
        Count(split.Run, m, true, at);
        mark.bindValue(0, QString(QLatin1Char(m.Mark)));
        mark.bindValue(1, query.value(0));
        Exec(mark);
    }
    const auto previous = connections.find(connection.PreviousCurrent);
    split.LeftOpen = previous != connections.end() && previous->second.RunId == from.Id;
    if (!split.LeftOpen && from.Grade.isEmpty()) {
        query.prepare(QStringLiteral("UPDATE runs SET lost_at = ? WHERE id = ?"));
        query.addBindValue(Stamp(at));
        query.addBindValue(from.Id);
        Exec(query);
    }
    return split;
}

void MonitorStore::ApplySplit(qint64 connectionId, Connection& connection, SplitRun& split) {
    RunRecord& from = runs[connection.RunId];
    Trail& trail = trails[connection.RunId];
    // What this connection gave the run it had taken up goes with it.
    from.Answered = from.Right = from.DontKnow = 0;
    for (auto it = trail.Answers->begin(); it != trail.Answers->end();) {
        if (it->second.ConnectionId == connectionId) {
            it = trail.Answers->erase(it);
            continue;
        }
        ++from.Answered;
        from.Right += it->second.Mark == '1' ? 1 : 0;
        from.DontKnow += it->second.Mark == '2' ? 1 : 0;
        ++it;
    }
    --trail.Connections;
    trail.Current = split.LeftOpen ? connection.PreviousCurrent : 0;
    from.ConnectionOpen = split.LeftOpen;
    from.ConnectionLost = !split.LeftOpen && from.Grade.isEmpty();
    split.Run.ConnectionOpen = true;
    const qint64 id = split.Run.Id;
    runs[id] = split.Run;
    trails[id] = Trail{connection.TookUpAt, connectionId, 1, std::move(split.Answers)};
    connection.RunId = id;
    connection.TookUpAt = 0;
}

// Writes the reason as a message row of kind "CLOSED", not parsed, under the connection's current
// run. A single insert commits by itself, so no transaction is opened, and the run's counts are
// left alone.
StoredMessage MonitorStore::StoreClosing(qint64 connectionId, const QString& reason, const QDateTime& at) {
    const Connection& connection = connections[connectionId];
    const QByteArray text = reason.toUtf8();
    QSqlQuery& q = *insertMessage;
    q.bindValue(0, connectionId);
    // An empty QVariant is bound as NULL; Messages() reads it back as 0.
    q.bindValue(1, connection.RunId == 0 ? QVariant() : QVariant(connection.RunId));
    q.bindValue(2, Stamp(at));
    q.bindValue(3, QStringLiteral("CLOSED"));
    q.bindValue(4, 0);
    q.bindValue(5, text);
    q.bindValue(6, QVariant());
    q.bindValue(7, QVariant());
    Exec(q);
    return StoredMessage{q.lastInsertId().toLongLong(),
                         connectionId,
                         connection.RunId,
                         at,
                         QStringLiteral("CLOSED"),
                         false,
                         text,
                         text.size()};
}

const RunRecord* MonitorStore::FindRun(qint64 id) const {
    const auto found = runs.find(id);
    return found == runs.end() ? nullptr : &found->second;
}

// Steps back from the end of the map and then copies forward, so the result is oldest first. With
// runs 1 to 5 and a count of 2 it returns 4 and 5; a count above the number of runs returns them
// all.
std::vector<RunRecord> MonitorStore::LatestRuns(std::size_t count) const {
    std::vector<RunRecord> latest;
    latest.reserve(std::min(count, runs.size()));
    auto it = runs.end();
    for (std::size_t n = 0; n < count && it != runs.begin(); ++n)
        --it;
    for (; it != runs.end(); ++it)
        latest.push_back(it->second);
    return latest;
}

void MonitorStore::LoadRuns() {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id, address, client_number, group_name, name, subject, question_count, "
                                 "started_at, lost_at FROM runs ORDER BY id"));
    Exec(query);
    while (query.next()) {
        RunRecord r;
        r.Id = query.value(0).toLongLong();
        r.Address = query.value(1).toString();
        r.ClientNumber = query.value(2).toLongLong();
        r.Group = query.value(3).toString();
        r.Name = query.value(4).toString();
        r.Subject = query.value(5).toString();
        if (!query.value(6).isNull())
            r.QuestionCount = query.value(6).toInt();
        r.StartedAt = FromStamp(query.value(7));
        r.LastMessageAt = r.StartedAt;
        r.ConnectionLost = !query.value(8).isNull();
        runs[r.Id] = r;
    }
    // Two passes over the messages, each of them once: a lookup per run would read them all per run.
    QSqlQuery counts(db);
    counts.prepare(QStringLiteral("SELECT run_id, COUNT(mark), TOTAL(mark = '1'), TOTAL(mark = '2'), "
                                  "MAX(received_at), MIN(id) FROM messages WHERE run_id IS NOT NULL GROUP BY run_id"));
    Exec(counts);
    std::unordered_map<qint64, qint64> firstMessages;
    while (counts.next()) {
        const auto found = runs.find(counts.value(0).toLongLong());
        if (found == runs.end())
            continue;
        RunRecord& r = found->second;
        r.Answered = counts.value(1).toInt();
        r.Right = counts.value(2).toInt();
        r.DontKnow = counts.value(3).toInt();
        r.LastMessageAt = FromStamp(counts.value(4));
        firstMessages[r.Id] = counts.value(5).toLongLong();
    }
    // A run's outcome is that of its last RESULT.
    QSqlQuery outcomes(db);
    outcomes.prepare(QStringLiteral(
        "SELECT run_id, outcome FROM messages WHERE run_id IS NOT NULL AND outcome IS NOT NULL ORDER BY id"));
    Exec(outcomes);
    while (outcomes.next()) {
        const auto found = runs.find(outcomes.value(0).toLongLong());
        if (found != runs.end())
            found->second.Grade = outcomes.value(1).toString();
    }
    // A run without a result may yet be taken up again by its workstation.
    for (const auto& [id, run] : runs)
        if (run.Grade.isEmpty())
            trails[id].FirstMessageId = firstMessages[id];
}

RunRecord MonitorStore::NewRun(qint64 connectionId, const Connection& connection, const MonitorMessage* info,
                               const QDateTime& at) {
    RunRecord r;
    r.Address = connection.Address;
    r.ClientNumber = connectionId;
    r.Group = Text(info ? info->Group : std::string());
    r.Name = Text(info ? info->Name : std::string());
    r.Subject = Text(info ? info->Subject : std::string());
    if (info)
        r.QuestionCount = info->QuestionCount;
    r.StartedAt = r.LastMessageAt = at;
    return InsertRun(connectionId, std::move(r));
}

RunRecord MonitorStore::InsertRun(qint64 connectionId, RunRecord r) {
    QSqlQuery& q = *insertRun;
    q.bindValue(0, connectionId);
    q.bindValue(1, r.Address);
    q.bindValue(2, r.ClientNumber);
    q.bindValue(3, r.Group);
    q.bindValue(4, r.Name);
    q.bindValue(5, r.Subject);
    q.bindValue(6, r.QuestionCount ? QVariant(*r.QuestionCount) : QVariant());
    q.bindValue(7, Stamp(r.StartedAt));
    Exec(q);
    r.Id = q.lastInsertId().toLongLong();
    return r;
}

void MonitorStore::Count(RunRecord& run, const MonitorMessage& message, bool counted, const QDateTime& at) {
    run.LastMessageAt = at;
    if (!message.Parsed)
        return;
    if (message.Kind == MessageKind::Answer && counted) {
        ++run.Answered;
        run.Right += message.Mark == '1' ? 1 : 0;
        run.DontKnow += message.Mark == '2' ? 1 : 0;
    } else if (message.Kind == MessageKind::Result) {
        run.Grade = Outcome(message);
    }
}

StoredMessage MonitorStore::StoreMessage(qint64 connectionId, const QByteArray& raw, const QDateTime& at) {
    const MonitorMessage message = ParseMonitorMessage(raw);
    const QByteArray kept = message.Parsed ? raw : raw.left(MaxRawKept);
    Connection& connection = connections[connectionId];
    const bool info = message.Parsed && message.Kind == MessageKind::Info;
    const bool answer = message.Parsed && message.Kind == MessageKind::Answer;
    const bool result = message.Parsed && message.Kind == MessageKind::Result;
    qint64 runId = connection.RunId;
    const qint64 resumed = info ? ResumedRun(connection, message, at) : 0;
    if (resumed != 0)
        runId = resumed;
    // An answer the run already has came again from a workstation that reconnected: stored, not counted.
    bool repeated = false;
    bool diverged = false;
    if (answer && runId != 0)
        if (const auto trail = trails.find(runId); trail != trails.end()) {
            const auto& answers = AnswersOf(runId, trail->second);
            if (const auto known = answers.find(message.Question); known != answers.end()) {
                diverged = connection.TookUpAt != 0 &&
                           (known->second.Position != message.Position || known->second.Mark != message.Mark);
                repeated = !diverged;
            }
        }
    if (!db.transaction())
        throw DatabaseError(db.lastError());
    try {
        std::optional<SplitRun> split;
        if (diverged) {
            split = SplitOff(connectionId, connection, at);
            runId = split->Run.Id;
        }
        std::optional<RunRecord> started;
        if ((info && resumed == 0) || (runId == 0 && (answer || result))) {
            // A run starts with its INFO; one whose INFO never came (the connection opened too late)
            // starts with its first answer or result.
            started = NewRun(connectionId, connection, info ? &message : nullptr, at);
            runId = started->Id;
        }
        QSqlQuery& q = *insertMessage;
        q.bindValue(0, connectionId);
        q.bindValue(1, runId == 0 ? QVariant() : QVariant(runId));
        q.bindValue(2, Stamp(at));
        q.bindValue(3, QLatin1String(KindName(message.Kind)));
        q.bindValue(4, message.Parsed ? 1 : 0);
        q.bindValue(5, kept);
        q.bindValue(6, answer && !repeated ? QVariant(QString(QLatin1Char(message.Mark))) : QVariant());
        q.bindValue(7, result ? QVariant(Outcome(message)) : QVariant());
        Exec(q);
        const qint64 id = q.lastInsertId().toLongLong();
        if (resumed != 0 && runs[resumed].ConnectionLost) {
            QSqlQuery found(db);
            found.prepare(QStringLiteral("UPDATE runs SET lost_at = NULL WHERE id = ?"));
            found.addBindValue(resumed);
            Exec(found);
        }
        if (!db.commit())
            throw DatabaseError(db.lastError());
        // Committed: only now does memory follow.
        const qint64 before = connection.RunId;
        if (split)
            ApplySplit(connectionId, connection, *split);
        if (runId != connection.RunId) {
            Detach(connectionId, connection);
            Trail& trail = trails[runId];
            connection.TookUpAt = resumed != 0 ? id : 0;
            connection.TookUpTime = at;
            connection.PreviousCurrent = trail.Current;
            ++trail.Connections;
            trail.Current = connectionId;
            if (started) {
                trail.FirstMessageId = id;
                trail.Answers.emplace();
                runs[runId] = *started;
            }
            runs[runId].ConnectionOpen = true;
            runs[runId].ConnectionLost = false;
            connection.RunId = runId;
        }
        if (runId != 0) {
            Count(runs[runId], message, !repeated, at);
            const auto trail = trails.find(runId);
            if (answer && !repeated && trail != trails.end() && trail->second.Answers)
                trail->second.Answers->emplace(message.Question,
                                               Trail::Answer{message.Position, message.Mark, connectionId});
        }
        StoredMessage stored{id,   connectionId, runId, at, QLatin1String(KindName(message.Kind)), message.Parsed,
                             kept, raw.size()};
        if (split)
            stored.OtherRunId = before;
        return stored;
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Returns copies, which later messages do not change.
std::vector<RunRecord> MonitorStore::Runs() const {
    std::vector<RunRecord> all;
    all.reserve(runs.size());
    for (const auto& [id, run] : runs)
        all.push_back(run);
    return all;
}

// The size given here is the length of the stored bytes, so for a shortened chunk it is smaller
// than the one StoreMessage returned.
std::vector<StoredMessage> MonitorStore::Messages() const {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id, connection_id, run_id, received_at, kind, parsed, raw FROM messages ORDER BY id"));
    Exec(query);
    std::vector<StoredMessage> messages;
    while (query.next()) {
        const QByteArray raw = query.value(6).toByteArray();
        messages.push_back(StoredMessage{query.value(0).toLongLong(), query.value(1).toLongLong(),
                                         query.value(2).toLongLong(), FromStamp(query.value(3)),
                                         query.value(4).toString(), query.value(5).toInt() != 0, raw, raw.size()});
    }
    return messages;
}

qint64 MonitorStore::MessageCount() const {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM messages"));
    Exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace kavro::monitor
