#pragma once
// The client of up to three result servers: each slot connects on its own, on the UI thread, and
// never holds the exam up. Failures are silent: the slot's indicator shows them, nothing else does
// (except the conversion error of a malformed NUMBER reply, handed to ConversionError). A slot whose
// connection fails during a run tries again in the background, waiting longer after each failure, and
// on reconnecting tells the server the run so far (INFO, the answers, the result once known). The
// connections come from the network module, loaded when a run first connects.

#include "files/ExamSettings.h"
#include "net/NetworkModule.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro {

enum class ServerIndicator { Hidden, Lime, Red };

/// A dotted IPv4 address ("a.b.c.d", each part 0..255 in decimal) in host order; false for anything
/// else, host names included: a slot's address is never looked up.
bool ParseDottedIPv4(std::string_view text, std::uint32_t& address);

class ResultServers : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 3;

    explicit ResultServers(QObject* parent = nullptr);
    ~ResultServers() override;

    /// An exam was loaded: the entries take its InfIP1..3 and IP1..3, for all its runs.
    void Configure(const ExamSettings& settings);
    /// Start of a run: each enabled slot connects, waits WaitMs with events running, then sends INFO.
    void OpenConnections(const std::string& name, const std::string& group, const std::string& subject, int count);
    /// One answer to every enabled slot.
    void ReportAnswer(int question, int position, char mark);
    /// "RESULT" + text, a wait, "DISCON" and the close, on every enabled slot whose connection is open;
    /// a slot that is reconnecting sends them once it is back.
    void SendResult(const std::string& text);
    /// A new run: indicators hidden, every connection closed, no slot tries again.
    void Reset();
    /// The end of a run that its program could not tell (it died): the run's INFO and RESULT + `text`, as
    /// a run that ended so would have sent them.
    void ReportEndedRun(const std::string& name, const std::string& group, const std::string& subject, int count,
                        const std::string& text);

    bool Enabled(int slot) const { return entries[Index(slot)].Enabled; }
    std::int32_t ClientNumber(int slot) const { return entries[Index(slot)].ClientNumber; }
    ServerIndicator Indicator(int slot) const { return entries[Index(slot)].Indicator; }
    /// The slot lost its connection and waits to try again.
    bool RetryPending(int slot) const { return entries[Index(slot)].Phase == LinkPhase::BackingOff; }
    /// The slot's connection, for tests; null before the slot first connected.
    const TcpConnection* Connection(int slot) const { return entries[Index(slot)].Connection.get(); }

    /// The servers' port; only tests change it, so that they never need the real one.
    std::uint16_t Port;
    /// The wait after connecting and after RESULT.
    int WaitMs = 100;
    /// A failed slot tries again after RetryFirstMs, then after twice the last wait, at most
    /// RetryLongestMs; a connection that opens starts the count again. Tests shorten both.
    int RetryFirstMs = 1000;
    int RetryLongestMs = 30000;
    /// Waits `ms` milliseconds (Pause, through the program's waiter; tests and benchmarks may wrap it).
    std::function<void(int ms)> Wait;
    /// Called with "'%s' is not a valid integer value" for a NUMBER reply that is no integer; at most
    /// once per connection, so a server flooding bad replies raises one box, not thousands.
    std::function<void(const std::string& message)> ConversionError;

signals:
    /// Slot 1..3 changed its indicator.
    void IndicatorChanged(int slot, ServerIndicator indicator);
    /// Slot 1..3 lost its connection during a run and tries again in `delayMs`.
    void RetryScheduled(int slot, int delayMs);

private:
    /// Where a slot's connection stands in the current run.
    enum class LinkPhase {
        Idle,       ///< no connection wanted: before a run, after its end went out, after a reset
        Connecting, ///< the connection was started
        Settling,   ///< open: the run so far goes out after WaitMs, once the server could answer NUMBER
        Live,       ///< caught up: each message goes out as it comes
        Ending,     ///< RESULT went out: DISCON and the close follow after WaitMs
        BackingOff, ///< the connection failed: the next attempt waits for the timer
    };

    /// What the servers are told about the current run, kept so that a slot that reconnects can tell
    /// it again.
    struct RunReport {
        bool Announced = false; ///< the run was announced (registration), so it reports at all
        std::string Name, Group, Subject;
        int Count = 0;
        struct Answer {
            int Question;
            int Position;
            char Mark;
        };
        std::vector<Answer> Answers;
        std::optional<std::string> Result; ///< the RESULT text, once the run ended
    };

    struct Slot {
        bool Enabled = false;
        std::string Address;
        std::unique_ptr<TcpConnection> Connection;
        std::int32_t ClientNumber = 0;
        ServerIndicator Indicator = ServerIndicator::Hidden;
        bool ConversionReported = false;
        /// Counts the connections started: a wait that finds another one in place must not touch it.
        std::uint64_t Generation = 0;
        LinkPhase Phase = LinkPhase::Idle;
        int BackoffMs = 0; ///< the last wait before a retry; 0 after a connection opened
        /// The one pending wait of the slot: the retry, the settling or the end, as Phase says.
        QTimer Timer;
    };

    static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
    int Number(const Slot& slot) const { return static_cast<int>(&slot - entries.data()) + 1; }
    bool Connect(Slot& slot);
    void Opened(Slot& slot);
    void Lost(Slot& slot);
    void TimerDue(Slot& slot);
    /// Sends the run so far on a connection that has just settled; the slot is Live afterwards.
    void CatchUp(Slot& slot);
    /// DISCON and the close, after RESULT and the wait.
    void Finish(Slot& slot);
    /// False when the connection was lost on the way (the slot then backs off).
    bool Send(Slot& slot, const std::string& message);
    void Fail(Slot& slot);
    void SetIndicator(Slot& slot, ServerIndicator indicator);
    void Read(Slot& slot);

    std::array<Slot, SlotCount> entries;
    RunReport report;
};

} // namespace kavro
