/*
 * Keeps one connection per slot and takes it through a run: connect and introduce the client,
 * report answers, send the result, close. Socket events change the same slots in between, setting
 * the indicator, the client number or the failed state. Since events also run during the waits,
 * code after a wait compares the slot's Generation with the value saved before it. A failure
 * clears Enabled and only Configure sets it again, so a failed slot sits out later runs until
 * then.
 */
#include "net/ResultServers.h"

#include "net/ResultMessages.h"
#include "texts/Trim.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Waiting.h"

#include <utility>


namespace kavro {

namespace {

// A flooding server cannot make the client hold more than this of its bytes at a time.
constexpr std::int64_t ReadBufferBytes = 64 * 1024;

} // namespace

bool ParseDottedIPv4(std::string_view text, std::uint32_t& address) {
    std::uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        // Reads up to four digits so that a part that is too long shows up as digits > 3, while
        // the value stays far from overflowing.
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
            value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        text.remove_prefix(digits);
        result = result << 8 | value;
    }
    if (!text.empty())
        return false;
    address = result;
    return true;
}

ResultServers::ResultServers(QObject* parent) : QObject(parent), Port(ResultServerPort), Wait(Pause) {}

ResultServers::~ResultServers() = default;

void ResultServers::Configure(const ExamSettings& settings) {
    const std::array<bool, SlotCount> enabled{settings.ServerEnabled1, settings.ServerEnabled2,
                                              settings.ServerEnabled3};
    const std::array<const std::string*, SlotCount> addresses{&settings.ServerAddress1, &settings.ServerAddress2,
                                                              &settings.ServerAddress3};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].Enabled = enabled[i];
        entries[i].Address = *addresses[i];
    }
}

// Slots are served one after another, so three that start connecting take three waits, 300 ms with
// the default WaitMs. INFO carries the number the slot holds by then: 0, or one from an earlier
// connection, if no NUMBER reply has arrived.
void ResultServers::OpenConnections(const std::string& name, const std::string& group, const std::string& subject,
                                    int count) {
    const std::string title(TrimBlanks(subject));
    for (Slot& slot : entries) {
        if (!slot.Enabled || !Connect(slot))
            continue;
        // Reset or another OpenConnections may run during the wait. Either raises the generation,
        // and INFO for this run is then withheld.
        const std::uint64_t generation = slot.Generation;
        Wait(WaitMs);
        // Not yet open after the wait: this run's INFO is not sent at all.
        if (slot.Enabled && slot.Generation == generation)
            Send(slot, InfoMessage(slot.ClientNumber, name, group, title, count));
    }
}

void ResultServers::ReportAnswer(int question, int position, char mark) {
    for (Slot& slot : entries) {
        if (slot.Enabled)
            Send(slot, AnswerMessage(slot.ClientNumber, question, position, mark));
    }
}

void ResultServers::SendResult(const std::string& text) {
    for (Slot& slot : entries) {
        // A slot still connecting passes this test: Send drops its RESULT, but the connection is
        // still closed after the wait.
        if (!slot.Enabled || !slot.Connection || slot.Connection->Current() == TcpConnection::State::Unconnected)
            continue;
        const std::uint64_t generation = slot.Generation;
        Send(slot, ResultMessage(slot.ClientNumber, text));
        Wait(WaitMs);
        // A new run may have replaced the connection during the wait: that one is not ours to end.
        if (slot.Generation != generation)
            continue;
        Send(slot, DisconMessage(slot.ClientNumber));
        slot.Connection->Close();
    }
}

// Raising the generation makes a wait in progress give up its slot. The connection objects are
// kept for Connect to reuse, and Enabled is left alone. The indicator is hidden after Close, so a
// Disconnected event raised during the call does not leave it red.
void ResultServers::Reset() {
    for (Slot& slot : entries) {
        ++slot.Generation;
        if (slot.Connection)
            slot.Connection->Close();
        SetIndicator(slot, ServerIndicator::Hidden);
    }
}

bool ResultServers::Connect(Slot& slot) {
    ++slot.Generation;
    slot.ConversionReported = false;
    if (slot.Connection)
        slot.Connection->Abort();
    std::uint32_t address = 0;
    if (!ParseDottedIPv4(slot.Address, address)) {
        Fail(slot);
        return false;
    }
    if (!slot.Connection) {
        QString error;
        NetworkModule* module = LoadNetworkModule(&error);
        if (!module) {
            static bool told = false;
            if (!std::exchange(told, true))
                qWarning("Result servers are unavailable: %s", qPrintable(error));
            Fail(slot);
            return false;
        }
        // The handlers are set once and serve every later ConnectTo of this object. They may hold
        // a reference to the slot because the slots sit in a fixed array that does not reallocate.
        TcpConnection::Events events;
        events.Connected = [this, &slot] { SetIndicator(slot, ServerIndicator::Lime); };
        events.Disconnected = [this, &slot] { SetIndicator(slot, ServerIndicator::Red); };
        // A server that hangs up has closed the connection, not failed: the next run tries it again.
        events.Failed = [this, &slot](bool hungUp) {
            if (!hungUp)
                Fail(slot);
        };
        events.Readable = [this, &slot] { Read(slot); };
        slot.Connection = module->NewConnection(std::move(events), ReadBufferBytes);
    }
    slot.Connection->ConnectTo(address, Port);
    // ConnectTo can report a failure before it returns. Failed has then cleared Enabled, or, after
    // a hang-up, only the state shows that nothing is open.
    return slot.Enabled && slot.Connection->Current() != TcpConnection::State::Unconnected;
}

// A message for a slot that is not connected is dropped without counting as a failure, and is not
// queued for later.
void ResultServers::Send(Slot& slot, const std::string& message) {
    if (Connected(slot) && !slot.Connection->SendNow(message))
        Fail(slot);
}

bool ResultServers::Connected(const Slot& slot) const {
    return slot.Connection && slot.Connection->Current() == TcpConnection::State::Connected;
}

void ResultServers::Fail(Slot& slot) {
    slot.Enabled = false;
    SetIndicator(slot, ServerIndicator::Red);
}

void ResultServers::SetIndicator(Slot& slot, ServerIndicator indicator) {
    slot.Indicator = indicator;
    // The slot's offset in the array gives its number for listeners, counted from 1: the second
    // entry is reported as 2.
    emit IndicatorChanged(static_cast<int>(&slot - entries.data()) + 1, indicator);
}

void ResultServers::Read(Slot& slot) {
    const QByteArray bytes = slot.Connection->ReadAll();
    const NumberReply reply = ParseNumberReply(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (reply.Kind == NumberReply::ReplyKind::Number) {
        slot.ClientNumber = reply.Value;
    } else if (reply.Kind == NumberReply::ReplyKind::Invalid && !slot.ConversionReported && ConversionError) {
        // Set before the call: should the handler run the event loop, another bad reply arriving
        // meanwhile does not call it again.
        slot.ConversionReported = true;
        try {
            ConversionError(EConvertError::InvalidInteger(reply.Rest).what());
        } catch (...) {
            // Nothing may leave a socket handler; a box that cannot be shown is dropped.
        }
    }
}

} // namespace kavro
