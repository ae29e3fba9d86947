#pragma once
// Reading one message of a workstation. Its fields are not escaped, so a name with "@" in it shifts
// them: such a message is reported as not parsed and kept raw, never guessed at.

#include <QByteArray>
#include <cstdint>
#include <string>

namespace kavro::monitor {

enum class MessageKind { Info, Answer, Result, Discon, Unknown };

/// "INFO", "ANSWER", "RESULT", "DISCON" or "UNKNOWN", as the database stores it.
const char* KindName(MessageKind kind);

struct MonitorMessage {
    MessageKind kind = MessageKind::Unknown; ///< from the prefix alone
    bool parsed = false;                     ///< the fields are those of a well-formed message of the kind
    std::int32_t clientNumber = 0;
    // INFO (Windows-1251 bytes as sent)
    std::string name;
    std::string group;
    std::string subject;
    int questionCount = 0;
    // ANSWER
    int question = 0;
    int position = 0;
    char mark = 0; ///< '1' right, '0' wrong, '2' don't know
    // RESULT
    bool unfinished = false;
    int grade = 0;
};

MonitorMessage ParseMonitorMessage(const QByteArray& bytes);

} // namespace kavro::monitor
