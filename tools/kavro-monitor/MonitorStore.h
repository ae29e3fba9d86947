#pragma once
// The monitor's database (SQLite, WAL): every message as it arrived, raw, and one row per run with
// who and what it is. Each message is one transaction (mostly a single insert), committed before anything
// shows it, so a monitor that is killed loses nothing it has shown. A run's counts are not stored
// twice: they are those of its messages, summed once when the database is opened and kept up in
// memory after that. A workstation that lost its connection comes back with the run from its start:
// that INFO continues the unfinished run it names, and the answers the run already has are stored
// without a mark, so that nothing counts them twice. Values only ever reach SQL as bound parameters.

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
    bool ConnectionLost = false; ///< its connection closed before its result, and no other took it up
};

struct StoredMessage {
    qint64 Id = 0;
    qint64 ConnectionId = 0;
    qint64 RunId = 0; ///< 0 when the message belongs to no run
    QDateTime ReceivedAt;
    QString Kind;
    bool Parsed = false;
    QByteArray Raw;        ///< as kept: an unparsed chunk is cut to MaxRawKept bytes
    qsizetype Size = 0;    ///< the bytes that arrived
    qint64 OtherRunId = 0; ///< another run the message changed (one it was split off from), or 0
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

    /// A run is taken up again by a workstation that reconnects within this long of its last message; a
    /// lab is shorter, and the same examinee on the same subject days later is a run of its own.
    static constexpr qint64 ResumableForSeconds = 6 * 3600;

    /// A workstation connected: its connection's id, which is also the client number it is given
    /// (never used twice in the life of the database).
    qint64 OpenConnection(const QString& address, const QDateTime& at);
    /// The connection closed; answers the run it leaves without a result (now marked lost), or 0.
    qint64 CloseConnection(qint64 connectionId, const QDateTime& at);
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
        /// Set when its INFO took up an unfinished run: that message's id and time, and the connection
        /// the run went on over before. Should an answer then differ from the one the run has for the
        /// question, this is a new run of the same examinee (the workstation was restarted, not
        /// reconnected), and what the connection sent since its INFO becomes that run.
        qint64 TookUpAt = 0;
        QDateTime TookUpTime;
        qint64 PreviousCurrent = 0;
    };
    /// What a run that may still hear from a workstation needs besides its record.
    struct Trail {
        qint64 FirstMessageId = 0; ///< its messages are at and after this one
        qint64 Current = 0;        ///< the connection it goes on over now, 0 when none
        int Connections = 0;       ///< connections of this process that carry it
        struct Answer {
            int Position;
            char Mark;
            qint64 ConnectionId;
        };
        /// The counted answers by question; read from the database when a run from before this process
        /// is taken up again.
        std::optional<std::unordered_map<int, Answer>> Answers;
    };
    void Exec(QSqlQuery& query) const;
    void Migrate();
    void LoadRuns();
    /// The unfinished run that a workstation's INFO continues, or 0. Forgets the runs too old for it.
    qint64 ResumedRun(const Connection& connection, const MonitorMessage& info, const QDateTime& at);
    std::unordered_map<int, Trail::Answer>& AnswersOf(qint64 runId, Trail& trail);
    /// The connection no longer carries its run.
    void Detach(qint64 connectionId, Connection& connection);
    RunRecord NewRun(qint64 connectionId, const Connection& connection, const MonitorMessage* info,
                     const QDateTime& at);
    /// Inserts `run` (all but its id) as a run of the connection; answers it with its id.
    RunRecord InsertRun(qint64 connectionId, RunRecord run);
    /// A run split off the one a connection took up: its record, counted, and its answers.
    struct SplitRun {
        RunRecord Run;
        std::unordered_map<int, Trail::Answer> Answers;
        bool LeftOpen = false; ///< the run it was taken from still goes on over its earlier connection
    };
    /// In the open transaction: the messages of `connection` since it took its run up become a run
    /// of their own.
    SplitRun SplitOff(qint64 connectionId, const Connection& connection, const QDateTime& at);
    /// After the commit: memory follows the split.
    void ApplySplit(qint64 connectionId, Connection& connection, SplitRun& split);
    static void Count(RunRecord& run, const MonitorMessage& message, bool counted, const QDateTime& at);

    QString connectionName;
    QSqlDatabase db;
    std::unordered_map<qint64, Connection> connections;
    std::map<qint64, RunRecord> runs; ///< by id: the database's runs with the counts of their messages
    /// The runs without a result, and those whose connections are still open.
    std::unordered_map<qint64, Trail> trails;
    std::unique_ptr<QSqlQuery> insertMessage, insertRun;
};

} // namespace kavro::monitor
