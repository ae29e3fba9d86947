#pragma once
// The messages of the result-server protocol: Windows-1251 bytes with "@" between fields, no
// escaping, no terminator. Kept apart from the sockets so that both ends (the client and the monitor)
// build and read exactly the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro {

inline constexpr std::uint16_t ResultServerPort = 2578;

/// "INFO!!" N "@" name "@" group "@" subject "@" count "@"
std::string InfoMessage(std::int32_t number, std::string_view name, std::string_view group, std::string_view subject,
                        int count);
/// "ANSWER" N "@" question "@" position "@" mark "@"
std::string AnswerMessage(std::int32_t number, int question, int position, char mark);
/// "RESULT" N + text ("@5@", "@Not Fin@")
std::string ResultMessage(std::int32_t number, std::string_view text);
/// The text of a finished run's RESULT message: "@" grade "@".
std::string GradeResultText(int grade);
/// The text of an abandoned run's RESULT message: "@Not Fin@".
std::string UnfinishedResultText();
/// "DISCON" N "@"
std::string DisconMessage(std::int32_t number);
/// "NUMBER" N, the server's reply giving the client its number.
std::string NumberMessage(std::int32_t number);

/// What a chunk of bytes from a server means to the client.
struct NumberReply {
    enum class ReplyKind { Ignored, Number, Invalid };
    ReplyKind Kind = ReplyKind::Ignored;
    std::int32_t Value = 0; ///< the number, for ReplyKind::Number
    std::string Rest;       ///< the text after "NUMBER", for ReplyKind::Invalid
};

/// Bytes that begin with "NUMBER": the rest is a decimal integer (leading blanks and one sign allowed,
/// nothing after the digits) or Invalid. Anything else is Ignored.
NumberReply ParseNumberReply(std::string_view bytes);

/// A decimal 32-bit integer as the protocol writes it: optional leading blanks, one optional sign,
/// digits and nothing else. False on anything else, overflow included.
bool ParseProtocolInteger(std::string_view text, std::int32_t& value);

} // namespace kavro
