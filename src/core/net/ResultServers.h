#pragma once
// The client of up to three result servers: each slot connects on its own, on the UI thread, and
// never holds the exam up. Failures are silent: the slot's indicator shows them, nothing else does
// (except the conversion error of a malformed NUMBER reply, handed to ConversionError). The connections
// come from the network module, loaded when a run first connects.

#include "files/ExamSettings.h"
#include "net/NetworkModule.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
    /// "RESULT" + text, a wait, "DISCON" and the close, on every enabled slot whose connection is open.
    void SendResult(const std::string& text);
    /// A new run: indicators hidden, every connection closed.
    void Reset();

    bool Enabled(int slot) const { return entries[Index(slot)].Enabled; }
    std::int32_t ClientNumber(int slot) const { return entries[Index(slot)].ClientNumber; }
    ServerIndicator Indicator(int slot) const { return entries[Index(slot)].Indicator; }
    /// The slot's connection, for tests; null before the slot first connected.
    const TcpConnection* Connection(int slot) const { return entries[Index(slot)].Connection.get(); }

    /// The servers' port; only tests change it, so that they never need the real one.
    std::uint16_t Port;
    /// The wait after connecting and after RESULT.
    int WaitMs = 100;
    /// Waits `ms` milliseconds (Pause, through the program's waiter; tests and benchmarks may wrap it).
    std::function<void(int ms)> Wait;
    /// Called with "'%s' is not a valid integer value" for a NUMBER reply that is no integer; at most
    /// once per connection, so a server flooding bad replies raises one box, not thousands.
    std::function<void(const std::string& message)> ConversionError;

signals:
    /// Slot 1..3 changed its indicator.
    void IndicatorChanged(int slot, ServerIndicator indicator);

private:
    struct Slot {
        bool Enabled = false;
        std::string Address;
        std::unique_ptr<TcpConnection> Connection;
        std::int32_t ClientNumber = 0;
        ServerIndicator Indicator = ServerIndicator::Hidden;
        bool ConversionReported = false;
        /// Counts the connections started: a wait that finds another one in place must not touch it.
        std::uint64_t Generation = 0;
    };

    static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
    bool Connect(Slot& slot);
    void Send(Slot& slot, const std::string& message);
    void Fail(Slot& slot);
    void SetIndicator(Slot& slot, ServerIndicator indicator);
    bool Connected(const Slot& slot) const;
    void Read(Slot& slot);

    std::array<Slot, SlotCount> entries;
};

} // namespace kavro
