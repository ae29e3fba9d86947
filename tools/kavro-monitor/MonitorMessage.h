#pragma once
// Reading one message of a workstation. Its fields are not escaped: an INFO whose name holds "@" has
// more fields than it should, and is read from both ends.

#include <QByteArray>
#include <cstdint>
#include <string>

namespace kavro::monitor {

enum class MessageKind { Info, Answer, Result, Discon, Unknown };

/// "INFO", "ANSWER", "RESULT", "DISCON" or "UNKNOWN", as the database stores it.
const char* KindName(MessageKind kind);

struct MonitorMessage {
    MessageKind Kind = MessageKind::Unknown; ///< from the prefix alone
    bool Parsed = false;                     ///< the fields are those of a well-formed message of the kind
    std::int32_t ClientNumber = 0;
    // INFO (Windows-1251 bytes as sent)
    std::string Name;
    std::string Group;
    std::string Subject;
    int QuestionCount = 0;
    // ANSWER
    int Question = 0;
    int Position = 0;
    char Mark = 0; ///< '1' right, '0' wrong, '2' don't know
    // RESULT
    bool Unfinished = false;
    int Grade = 0;
};

MonitorMessage ParseMonitorMessage(const QByteArray& bytes);

} // namespace kavro::monitor
