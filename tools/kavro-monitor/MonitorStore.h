#pragma once
// The monitor's database (SQLite, WAL): every message as it arrived, raw, and one row per run with
// who and what it is. Each message is one transaction (a single insert), committed before anything
// shows it, so a monitor that is killed loses nothing it has shown. A run's counts are not stored
// twice: they are those of its messages, summed once when the database is opened and kept up in
// memory after that. Values only ever reach SQL as bound parameters.

#include "MonitorMessage.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace kavro::monitor {

struct RunRecord {
    qint64 Id = 0;
    QString Address;
    qint64 ClientNumber = 0;
    QString Group;
    QString Name;
    QString Subject;
    std::optional<int> QuestionCount; ///< unknown while no INFO was read
    int Answered = 0;
    int Right = 0;
    int DontKnow = 0;
    QString Grade; ///< the grade, "unfinished", or empty while the run goes on
    QDateTime StartedAt;
    QDateTime LastMessageAt;
    bool ConnectionOpen = false; ///< its workstation's connection is open in this process
};

struct StoredMessage {
    qint64 Id = 0;
    qint64 ConnectionId = 0;
    qint64 RunId = 0; ///< 0 when the message belongs to no run
    QDateTime ReceivedAt;
    QString Kind;
    bool Parsed = false;
    QByteArray Raw;     ///< as kept: an unparsed chunk is cut to MaxRawKept bytes
    qsizetype Size = 0; ///< the bytes that arrived
};

class MonitorStore {
public:
    /// What is kept of a chunk that is no message: enough to see what it was.
    static constexpr qsizetype MaxRawKept = 4096;

    /// Opens or creates the database; throws std::runtime_error with the driver's message when it cannot.
    explicit MonitorStore(const QString& path);
    ~MonitorStore();
    MonitorStore(const MonitorStore&) = delete;
    MonitorStore& operator=(const MonitorStore&) = delete;

    /// A workstation connected: its connection's id, which is also the client number it is given
    /// (never used twice in the life of the database).
    qint64 OpenConnection(const QString& address, const QDateTime& at);
    void CloseConnection(qint64 connectionId, const QDateTime& at);
    /// Stores one chunk of a connection's stream and updates its run; returns the message's id.
    StoredMessage StoreMessage(qint64 connectionId, const QByteArray& raw, const QDateTime& at);
    /// Records why the monitor closes a connection (kind CLOSED, the reason as its text).
    StoredMessage StoreClosing(qint64 connectionId, const QString& reason, const QDateTime& at);

    std::vector<RunRecord> Runs() const;
    /// The run with this id, or null; valid until the next call that stores.
    const RunRecord* FindRun(qint64 id) const;
    /// The `count` latest runs, oldest first.
    std::vector<RunRecord> LatestRuns(std::size_t count) const;
    std::size_t RunCount() const { return runs.size(); }
    std::vector<StoredMessage> Messages() const;
    qint64 MessageCount() const;

private:
    struct Connection {
        QString Address;
        qint64 RunId = 0;
    };
    void Exec(QSqlQuery& query) const;
    void LoadRuns();
    RunRecord NewRun(qint64 connectionId, const Connection& connection, const MonitorMessage* info,
                     const QDateTime& at);
    static void Count(RunRecord& run, const MonitorMessage& message, const QDateTime& at);

    QString connectionName;
    QSqlDatabase db;
    std::unordered_map<qint64, Connection> connections;
    std::map<qint64, RunRecord> runs; ///< by id: the database's runs with the counts of their messages
    std::unique_ptr<QSqlQuery> insertMessage, insertRun;
};

} // namespace kavro::monitor
