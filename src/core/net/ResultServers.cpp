#include "net/ResultServers.h"

#include "net/ResultMessages.h"
#include "texts/Trim.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Waiting.h"

#include <algorithm>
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

ResultServers::ResultServers(QObject* parent) : QObject(parent), Port(ResultServerPort), Wait(Pause) {
    for (Slot& slot : entries) {
        slot.Timer.setSingleShot(true);
        connect(&slot.Timer, &QTimer::timeout, this, [this, &slot] { TimerDue(slot); });
    }
}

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

void ResultServers::OpenConnections(const std::string& name, const std::string& group, const std::string& subject,
                                    int count) {
    report = RunReport{true, name, group, std::string(TrimBlanks(subject)), count, {}, {}};
    for (Slot& slot : entries) {
        slot.BackoffMs = 0;
        if (!slot.Enabled || !Connect(slot))
            continue;
        const std::uint64_t generation = slot.Generation;
        Wait(WaitMs);
        // Open within the wait: INFO now, with the number the server may have given meanwhile. A
        // connection that opens later sends it once it has settled.
        if (slot.Generation == generation && slot.Phase == LinkPhase::Settling) {
            slot.Timer.stop();
            CatchUp(slot);
        }
    }
}

void ResultServers::ReportAnswer(int question, int position, char mark) {
    if (!report.Announced)
        return;
    report.Answers.push_back({question, position, mark});
    for (Slot& slot : entries) {
        if (slot.Enabled && slot.Phase == LinkPhase::Live)
            Send(slot, AnswerMessage(slot.ClientNumber, question, position, mark));
    }
}

void ResultServers::SendResult(const std::string& text) {
    if (!report.Announced)
        return;
    report.Result = text;
    for (Slot& slot : entries) {
        if (!slot.Enabled || slot.Phase != LinkPhase::Live)
            continue;
        const std::uint64_t generation = slot.Generation;
        if (!Send(slot, ResultMessage(slot.ClientNumber, text)))
            continue;
        slot.Phase = LinkPhase::Ending;
        Wait(WaitMs);
        // A new run, or a reconnection, may have replaced the connection during the wait: that one is
        // not ours to end.
        if (slot.Generation == generation && slot.Phase == LinkPhase::Ending)
            Finish(slot);
    }
}

void ResultServers::ReportEndedRun(const std::string& name, const std::string& group, const std::string& subject,
                                   int count, const std::string& text) {
    OpenConnections(name, group, subject, count);
    SendResult(text);
}

void ResultServers::Reset() {
    report = RunReport{};
    for (Slot& slot : entries) {
        ++slot.Generation;
        slot.Timer.stop();
        slot.Phase = LinkPhase::Idle;
        slot.BackoffMs = 0;
        if (slot.Connection)
            slot.Connection->Close();
        SetIndicator(slot, ServerIndicator::Hidden);
    }
}

bool ResultServers::Connect(Slot& slot) {
    ++slot.Generation;
    slot.ConversionReported = false;
    slot.Timer.stop();
    // Idle first: what the old connection reports as it is aborted is no loss.
    slot.Phase = LinkPhase::Idle;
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
        TcpConnection::Events events;
        events.Connected = [this, &slot] { Opened(slot); };
        events.Disconnected = [this, &slot] { Lost(slot); };
        // A hang-up and a failure alike: the server may be back in a moment (restarted, the line mended).
        events.Failed = [this, &slot] { Lost(slot); };
        events.Readable = [this, &slot] { Read(slot); };
        slot.Connection = module->NewConnection(std::move(events), ReadBufferBytes);
    }
    slot.Phase = LinkPhase::Connecting;
    slot.Connection->ConnectTo(address, Port);
    return slot.Phase == LinkPhase::Connecting;
}

void ResultServers::Opened(Slot& slot) {
    if (slot.Phase != LinkPhase::Connecting)
        return;
    slot.BackoffMs = 0;
    SetIndicator(slot, ServerIndicator::Lime);
    slot.Phase = LinkPhase::Settling;
    slot.Timer.start(WaitMs);
}

void ResultServers::Lost(Slot& slot) {
    switch (slot.Phase) {
    case LinkPhase::Idle:
        // Closed after the run's end or by a reset: the light says so unless it is hidden.
        if (slot.Indicator == ServerIndicator::Lime)
            SetIndicator(slot, ServerIndicator::Red);
        return;
    case LinkPhase::BackingOff:
        return; // the second report of one loss (an error, then the close)
    case LinkPhase::Connecting:
    case LinkPhase::Settling:
    case LinkPhase::Live:
    case LinkPhase::Ending:
        break;
    }
    ++slot.Generation;
    slot.Phase = LinkPhase::BackingOff;
    SetIndicator(slot, ServerIndicator::Red);
    slot.BackoffMs = slot.BackoffMs == 0 ? RetryFirstMs : std::min(RetryLongestMs, slot.BackoffMs * 2);
    slot.Timer.start(slot.BackoffMs);
    emit RetryScheduled(Number(slot), slot.BackoffMs);
}

void ResultServers::TimerDue(Slot& slot) {
    switch (slot.Phase) {
    case LinkPhase::BackingOff:
        // Another exam may have turned the slot off meanwhile.
        if (slot.Enabled)
            Connect(slot);
        else
            slot.Phase = LinkPhase::Idle;
        return;
    case LinkPhase::Settling:
        CatchUp(slot);
        return;
    case LinkPhase::Ending:
        Finish(slot);
        return;
    case LinkPhase::Idle:
    case LinkPhase::Connecting:
    case LinkPhase::Live:
        return;
    }
}

void ResultServers::CatchUp(Slot& slot) {
    slot.Phase = LinkPhase::Live;
    // Everything the server may not have seen of this run, in the order it happened; the number is
    // the one this connection was given.
    if (!Send(slot, InfoMessage(slot.ClientNumber, report.Name, report.Group, report.Subject, report.Count)))
        return;
    for (const RunReport::Answer& a : report.Answers)
        if (!Send(slot, AnswerMessage(slot.ClientNumber, a.Question, a.Position, a.Mark)))
            return;
    if (!report.Result || !Send(slot, ResultMessage(slot.ClientNumber, *report.Result)))
        return;
    slot.Phase = LinkPhase::Ending;
    slot.Timer.start(WaitMs);
}

void ResultServers::Finish(Slot& slot) {
    if (!Send(slot, DisconMessage(slot.ClientNumber)))
        return;
    slot.Phase = LinkPhase::Idle;
    slot.Connection->Close();
}

bool ResultServers::Send(Slot& slot, const std::string& message) {
    if (!slot.Connection || slot.Connection->Current() != TcpConnection::State::Connected)
        return true;
    const std::uint64_t generation = slot.Generation;
    if (!slot.Connection->SendNow(message))
        Lost(slot);
    return slot.Generation == generation;
}

void ResultServers::Fail(Slot& slot) {
    slot.Enabled = false;
    slot.Phase = LinkPhase::Idle;
    SetIndicator(slot, ServerIndicator::Red);
}

void ResultServers::SetIndicator(Slot& slot, ServerIndicator indicator) {
    slot.Indicator = indicator;
    emit IndicatorChanged(Number(slot), indicator);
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
