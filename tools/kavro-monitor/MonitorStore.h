#pragma once
// The monitor's database (SQLite, WAL): every message as it arrived, raw, and one row per run that
// the messages build up. Each message is one transaction, committed before anything shows it, so a
// monitor that is killed loses nothing it has shown. Values only ever reach SQL as bound parameters.

#include "MonitorMessage.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace kavro::monitor {

struct RunRecord {
    qint64 id = 0;
    QString address;
    qint64 clientNumber = 0;
    QString group;
    QString name;
    QString subject;
    std::optional<int> questionCount; ///< unknown while no INFO was read
    int answered = 0;
    int right = 0;
    int dontKnow = 0;
    QString grade; ///< the grade, "unfinished", or empty while the run goes on
    QDateTime startedAt;
    QDateTime lastMessageAt;
};

struct StoredMessage {
    qint64 id = 0;
    qint64 connectionId = 0;
    qint64 runId = 0; ///< 0 when the message belongs to no run
    QDateTime receivedAt;
    QString kind;
    bool parsed = false;
    QByteArray raw;
};

class MonitorStore {
public:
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

    std::vector<RunRecord> Runs() const;
    std::vector<StoredMessage> Messages() const;
    qint64 MessageCount() const;

private:
    struct Connection {
        QString address;
        qint64 runId = 0;
    };
    void Exec(QSqlQuery& query) const;
    qint64 StartRun(qint64 connectionId, const Connection& connection, const MonitorMessage* info, const QDateTime& at);

    QString connectionName;
    QSqlDatabase db;
    std::unordered_map<qint64, Connection> connections;
    std::unique_ptr<QSqlQuery> insertMessage, insertRun, answerRun, resultRun, touchRun;
};

} // namespace kavro::monitor
