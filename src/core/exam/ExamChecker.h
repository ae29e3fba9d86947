#pragma once
// Judges an exam text the way the program will read it, and says in the author's terms what would go
// wrong: a blank page, a wrong score, a setting that silently falls back, an examinee locked out.

#include "files/TextLines.h"
#include "util/Clock.h"

#include <QDate>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

struct CheckMessage {
    bool Error = false; ///< false: a warning (the exam works, perhaps not as meant)
    int Line = 1;       ///< 1-based line of the exam text
    std::string Text;   ///< Windows-1251
};

/// Tells whether picture bytes decode in the format their name stands for; the checker itself knows
/// no picture formats beyond their names (decoding needs Qt Gui).
class PictureDecodeCheck {
public:
    virtual ~PictureDecodeCheck() = default;
    virtual bool Decodes(const std::string& bytes, std::string_view name) const = 0;
};

struct ExamCheckSources {
    /// The bytes of the picture an exam names, as the program would find it, or nullopt when absent.
    std::function<std::optional<std::string>(std::string_view name)> ReadPicture;
    /// Null: pictures are only looked for, not decoded.
    const PictureDecodeCheck* Decoder = nullptr;
    /// The day an expiry date is judged by.
    QDate Today = SystemClock().Today();
    /// false: a picture that is not found is a warning (a question file whose pictures come later).
    bool MissingPictureIsError = true;
    /// The messages in Russian, else in English.
    bool Russian = false;
};

/// An author's text (as kavro-pack reads it, see DecodeSource) as Windows-1251 with CR LF; every line
/// holding a character the code page cannot hold gets an error, and the character becomes "?". A text
/// in no encoding the tools read gets one error at its first offending line and no text.
std::optional<std::string> SourceTextForCheck(std::string_view raw, std::vector<CheckMessage>& messages,
                                              bool russian = false);

/// Every mistake found in `text`, ordered by line.
std::vector<CheckMessage> CheckExamText(const TextLines& text, const ExamCheckSources& sources);

bool HasErrors(const std::vector<CheckMessage>& messages);

/// True for the dotted form a.b.c.d with each part 0..255, the only form the program connects to.
bool IsDottedIPv4(std::string_view address);

/// The known name nearest to `name` in letters (any case), or empty when none is close enough to be a
/// likely misspelling.
std::string NearestName(std::string_view name, const std::vector<std::string>& known);

} // namespace kavro
