/*
 * Turns the raw bytes of one chunk into a MonitorMessage. The first six bytes decide the kind; the
 * rest is cut at each "@" and checked field by field against that kind. Parsed is set only at the
 * very end, so a caller must look at it before using the fields, as a rejected message may have
 * some of them filled.
 */
#include "MonitorMessage.h"

#include "net/ResultMessages.h"

#include <string_view>
#include <vector>

namespace kavro::monitor {

namespace {

// The views point into `text`, so the bytes must outlive them. "7@3@" gives "7" and "3"; an empty
// result tells the caller the message is malformed.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@')) {
        fields.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    // Every message ends with "@": bytes after the last one make it malformed.
    if (!text.empty())
        fields.clear();
    return fields;
}

bool Number(std::string_view text, int& value) {
    // As the client writes them: digits, a minus sign at most, nothing else.
    if (text.empty() || text.front() == ' ' || text.front() == '+')
        return false;
    std::int32_t parsed = 0;
    if (!ParseProtocolInteger(text, parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

const char* KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Info:
        return "INFO";
    case MessageKind::Answer:
        return "ANSWER";
    case MessageKind::Result:
        return "RESULT";
    case MessageKind::Discon:
        return "DISCON";
    case MessageKind::Unknown:
        break;
    }
    return "UNKNOWN";
}

MonitorMessage ParseMonitorMessage(const QByteArray& bytes) {
    MonitorMessage m;
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::string_view prefix = text.substr(0, 6);
    if (prefix == "INFO!!")
        m.Kind = MessageKind::Info;
    else if (prefix == "ANSWER")
        m.Kind = MessageKind::Answer;
    else if (prefix == "RESULT")
        m.Kind = MessageKind::Result;
    else if (prefix == "DISCON")
        m.Kind = MessageKind::Discon;
    else
        return m;

    // A matched prefix means there are at least six bytes, so substr(6) cannot throw.
    const std::vector<std::string_view> f = Fields(text.substr(6));
    int number = 0;
    if (f.empty() || !Number(f[0], number))
        return m;
    m.ClientNumber = number;
    switch (m.Kind) {
    case MessageKind::Info: {
        // The workstation escapes nothing: an "@" typed into a field adds fields. The number comes first
        // and the group, subject and count last, so whatever lies between is the name, "@" and all.
        const std::size_t n = f.size();
        // The length is tested first because the indexes below reach back to n - 4.
        if (n < 5 || !Number(f[n - 1], m.QuestionCount) || m.QuestionCount < 0)
            return m;
        // The views share one buffer, so the stretch from f[1] to the end of f[n - 4] keeps the
        // "@" between them. "INFO!!7@A@B@G@S@20@" has n = 6 and gives the name "A@B", group "G",
        // subject "S" and count 20.
        const char* const nameBegin = f[1].data();
        const char* const nameEnd = f[n - 4].data() + f[n - 4].size();
        m.Name = std::string(nameBegin, static_cast<std::size_t>(nameEnd - nameBegin));
        m.Group = std::string(f[n - 3]);
        m.Subject = std::string(f[n - 2]);
        break;
    }
    case MessageKind::Answer:
        if (f.size() != 4 || !Number(f[1], m.Question) || !Number(f[2], m.Position) || f[3].size() != 1 ||
            f[3][0] < '0' || f[3][0] > '2')
            return m;
        m.Mark = f[3][0];
        break;
    case MessageKind::Result:
        if (f.size() != 2)
            return m;
        // An unfinished run carries this text in place of a number, and Grade then stays 0.
        m.Unfinished = f[1] == "Not Fin";
        if (!m.Unfinished && !Number(f[1], m.Grade))
            return m;
        break;
    case MessageKind::Discon:
        if (f.size() != 1)
            return m;
        break;
    case MessageKind::Unknown:
        return m;
    }
    m.Parsed = true;
    return m;
}

} // namespace kavro::monitor
