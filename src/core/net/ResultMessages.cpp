/*
 * Turns client numbers and exam data into the byte strings sent to a result server, and reads a
 * server's reply back into a number. The builders keep no state and put the decimal number
 * straight after the keyword. ParseNumberReply strips the keyword and leaves the judgement of the
 * rest to ParseProtocolInteger.
 */
#include "net/ResultMessages.h"

#include <charconv>

namespace kavro {

namespace {

std::string Join(std::string_view prefix, std::int32_t number) {
    std::string out(prefix);
    out += std::to_string(number);
    return out;
}

} // namespace

std::string InfoMessage(std::int32_t number, std::string_view name, std::string_view group, std::string_view subject,
                        int count) {
    std::string out = Join("INFO!!", number);
    for (std::string_view field : {name, group, subject}) {
        out += '@';
        out += field;
    }
    out += '@';
    out += std::to_string(count);
    out += '@';
    return out;
}

std::string AnswerMessage(std::int32_t number, int question, int position, char mark) {
    // The mark is appended as a character, the integers as decimal text: 7, 3, 2 and '+' give
    // "ANSWER7@3@2@+@".
    return Join("ANSWER", number) + '@' + std::to_string(question) + '@' + std::to_string(position) + '@' + mark + '@';
}

std::string ResultMessage(std::int32_t number, std::string_view text) {
    std::string out = Join("RESULT", number);
    out += text;
    return out;
}

std::string GradeResultText(int grade) {
    return "@" + std::to_string(grade) + "@";
}

std::string UnfinishedResultText() {
    return "@Not Fin@";
}

std::string DisconMessage(std::int32_t number) {
    return Join("DISCON", number) + '@';
}

std::string NumberMessage(std::int32_t number) {
    return Join("NUMBER", number);
}

bool ParseProtocolInteger(std::string_view text, std::int32_t& value) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // After the one sign a digit must follow, so "+-5", "- 5" and a lone "-" are refused here.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    // Parsed as unsigned so that the most negative number still fits before the sign is applied.
    std::uint32_t magnitude = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Catches values beyond 32 unsigned bits as well as text left after the digits, such as "12x".
    if (error != std::errc() || stop != text.data() + text.size())
        return false;
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    if (negative ? magnitude > 2147483648u : magnitude > 2147483647u)
        return false;
    // The unsigned subtraction wraps, so 5 becomes 4294967291 and the cast yields -5. The caller's
    // value is written only on success.
    value = negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
    return true;
}

NumberReply ParseNumberReply(std::string_view bytes) {
    constexpr std::string_view prefix = "NUMBER";
    NumberReply reply;
    if (bytes.substr(0, prefix.size()) != prefix)
        return reply;
    const std::string_view rest = bytes.substr(prefix.size());
    if (ParseProtocolInteger(rest, reply.Value)) {
        reply.Kind = NumberReply::ReplyKind::Number;
    } else {
        reply.Kind = NumberReply::ReplyKind::Invalid;
        reply.Rest = std::string(rest);
    }
    return reply;
}

} // namespace kavro
