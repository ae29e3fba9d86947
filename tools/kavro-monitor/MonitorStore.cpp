#include "MonitorStore.h"

#include "texts/Cp1251.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace kavro::monitor {

namespace {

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

const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS connections (id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL, "
    "opened_at TEXT NOT NULL, closed_at TEXT)",
    "CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY AUTOINCREMENT, connection_id INTEGER NOT NULL, "
    "address TEXT NOT NULL, client_number INTEGER NOT NULL, group_name TEXT NOT NULL DEFAULT '', "
    "name TEXT NOT NULL DEFAULT '', subject TEXT NOT NULL DEFAULT '', question_count INTEGER, "
    "answered INTEGER NOT NULL DEFAULT 0, right_answers INTEGER NOT NULL DEFAULT 0, "
    "dont_know INTEGER NOT NULL DEFAULT 0, grade TEXT NOT NULL DEFAULT '', started_at TEXT NOT NULL, "
    "last_message_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY AUTOINCREMENT, connection_id INTEGER NOT NULL, "
    "run_id INTEGER, received_at TEXT NOT NULL, kind TEXT NOT NULL, parsed INTEGER NOT NULL, raw BLOB NOT NULL)",
};

} // namespace

MonitorStore::MonitorStore(const QString& path) {
    static QAtomicInteger<int> instances;
    connectionName = QStringLiteral("kavro-monitor-%1").arg(instances.fetchAndAddRelaxed(1));
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        throw std::runtime_error("cannot open the database " + path.toStdString() + ": " +
                                 db.lastError().text().toStdString());
    QSqlQuery setup(db);
    // WAL: a commit is one append, and a killed process leaves every committed message behind.
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000"})
        if (!setup.exec(QLatin1String(statement)))
            throw std::runtime_error("cannot set up the database: " + setup.lastError().text().toStdString());
    for (const char* statement : Schema)
        if (!setup.exec(QLatin1String(statement)))
            throw std::runtime_error("cannot create the tables: " + setup.lastError().text().toStdString());

    const auto prepare = [this](const char* sql) {
        auto query = std::make_unique<QSqlQuery>(db);
        if (!query->prepare(QLatin1String(sql)))
            throw std::runtime_error("cannot prepare " + std::string(sql) + ": " +
                                     query->lastError().text().toStdString());
        return query;
    };
    insertMessage = prepare("INSERT INTO messages (connection_id, run_id, received_at, kind, parsed, raw) "
                            "VALUES (?, ?, ?, ?, ?, ?)");
    insertRun = prepare("INSERT INTO runs (connection_id, address, client_number, group_name, name, subject, "
                        "question_count, started_at, last_message_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    answerRun = prepare("UPDATE runs SET answered = answered + 1, right_answers = right_answers + ?, "
                        "dont_know = dont_know + ?, last_message_at = ? WHERE id = ?");
    resultRun = prepare("UPDATE runs SET grade = ?, last_message_at = ? WHERE id = ?");
    touchRun = prepare("UPDATE runs SET last_message_at = ? WHERE id = ?");
}

MonitorStore::~MonitorStore() {
    insertMessage.reset();
    insertRun.reset();
    answerRun.reset();
    resultRun.reset();
    touchRun.reset();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

void MonitorStore::Exec(QSqlQuery& query) const {
    if (!query.exec())
        throw std::runtime_error("database: " + query.lastError().text().toStdString());
}

qint64 MonitorStore::OpenConnection(const QString& address, const QDateTime& at) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO connections (address, opened_at) VALUES (?, ?)"));
    query.addBindValue(address);
    query.addBindValue(Stamp(at));
    Exec(query);
    const qint64 id = query.lastInsertId().toLongLong();
    connections[id] = Connection{address, 0};
    return id;
}

void MonitorStore::CloseConnection(qint64 connectionId, const QDateTime& at) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE connections SET closed_at = ? WHERE id = ?"));
    query.addBindValue(Stamp(at));
    query.addBindValue(connectionId);
    Exec(query);
    connections.erase(connectionId);
}

qint64 MonitorStore::StartRun(qint64 connectionId, const Connection& connection, const MonitorMessage* info,
                              const QDateTime& at) {
    QSqlQuery& q = *insertRun;
    q.bindValue(0, connectionId);
    q.bindValue(1, connection.address);
    q.bindValue(2, connectionId);
    q.bindValue(3, Text(info ? info->group : std::string()));
    q.bindValue(4, Text(info ? info->name : std::string()));
    q.bindValue(5, Text(info ? info->subject : std::string()));
    q.bindValue(6, info ? QVariant(info->questionCount) : QVariant());
    q.bindValue(7, Stamp(at));
    q.bindValue(8, Stamp(at));
    Exec(q);
    return q.lastInsertId().toLongLong();
}

StoredMessage MonitorStore::StoreMessage(qint64 connectionId, const QByteArray& raw, const QDateTime& at) {
    const MonitorMessage message = ParseMonitorMessage(raw);
    Connection& connection = connections[connectionId];
    if (!db.transaction())
        throw std::runtime_error("database: " + db.lastError().text().toStdString());
    try {
        qint64 runId = connection.runId;
        if (message.parsed && message.kind == MessageKind::Info) {
            runId = StartRun(connectionId, connection, &message, at);
        } else if (message.parsed && runId == 0 &&
                   (message.kind == MessageKind::Answer || message.kind == MessageKind::Result)) {
            // The INFO of this run never came (the connection opened too late): the run still counts.
            runId = StartRun(connectionId, connection, nullptr, at);
        } else if (runId != 0) {
            QSqlQuery& q = *touchRun;
            q.bindValue(0, Stamp(at));
            q.bindValue(1, runId);
            Exec(q);
        }
        if (message.parsed && message.kind == MessageKind::Answer) {
            QSqlQuery& q = *answerRun;
            q.bindValue(0, message.mark == '1' ? 1 : 0);
            q.bindValue(1, message.mark == '2' ? 1 : 0);
            q.bindValue(2, Stamp(at));
            q.bindValue(3, runId);
            Exec(q);
        } else if (message.parsed && message.kind == MessageKind::Result) {
            QSqlQuery& q = *resultRun;
            q.bindValue(0, message.unfinished ? QStringLiteral("unfinished") : QString::number(message.grade));
            q.bindValue(1, Stamp(at));
            q.bindValue(2, runId);
            Exec(q);
        }
        QSqlQuery& q = *insertMessage;
        q.bindValue(0, connectionId);
        q.bindValue(1, runId == 0 ? QVariant() : QVariant(runId));
        q.bindValue(2, Stamp(at));
        q.bindValue(3, QLatin1String(KindName(message.kind)));
        q.bindValue(4, message.parsed ? 1 : 0);
        q.bindValue(5, raw);
        Exec(q);
        const qint64 id = q.lastInsertId().toLongLong();
        if (!db.commit())
            throw std::runtime_error("database: " + db.lastError().text().toStdString());
        connection.runId = runId;
        return StoredMessage{id, connectionId, runId, at, QLatin1String(KindName(message.kind)), message.parsed, raw};
    } catch (...) {
        db.rollback();
        throw;
    }
}

std::vector<RunRecord> MonitorStore::Runs() const {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT id, address, client_number, group_name, name, subject, question_count, answered, right_answers, "
        "dont_know, grade, started_at, last_message_at FROM runs ORDER BY id"));
    Exec(query);
    std::vector<RunRecord> runs;
    while (query.next()) {
        RunRecord r;
        r.id = query.value(0).toLongLong();
        r.address = query.value(1).toString();
        r.clientNumber = query.value(2).toLongLong();
        r.group = query.value(3).toString();
        r.name = query.value(4).toString();
        r.subject = query.value(5).toString();
        if (!query.value(6).isNull())
            r.questionCount = query.value(6).toInt();
        r.answered = query.value(7).toInt();
        r.right = query.value(8).toInt();
        r.dontKnow = query.value(9).toInt();
        r.grade = query.value(10).toString();
        r.startedAt = FromStamp(query.value(11));
        r.lastMessageAt = FromStamp(query.value(12));
        runs.push_back(std::move(r));
    }
    return runs;
}

std::vector<StoredMessage> MonitorStore::Messages() const {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id, connection_id, run_id, received_at, kind, parsed, raw FROM messages ORDER BY id"));
    Exec(query);
    std::vector<StoredMessage> messages;
    while (query.next())
        messages.push_back(StoredMessage{query.value(0).toLongLong(), query.value(1).toLongLong(),
                                         query.value(2).toLongLong(), FromStamp(query.value(3)),
                                         query.value(4).toString(), query.value(5).toInt() != 0,
                                         query.value(6).toByteArray()});
    return messages;
}

qint64 MonitorStore::MessageCount() const {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM messages"));
    Exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace kavro::monitor
