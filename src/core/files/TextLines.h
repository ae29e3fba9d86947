#pragma once
// Section text: the line format of exam and language files ("[name]" headers, key=value lines,
// first match wins) and the readers that every other module uses on it. Texts are Windows-1251 bytes.

#include "files/FontSpec.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro {

/// An ordered list of single-byte lines, held as spans of one shared buffer of bytes. Keeps a lazily
/// built index of its header lines so that finding a section costs a lookup, not a scan; any change of
/// the lines drops the index. Copies and ranges (a section found in a text) share the buffer until one
/// of them is changed, so a lookup copies no text.
class TextLines {
    struct Span {
        uint32_t Offset;
        uint32_t Size;
    };
    struct Store {
        std::string Bytes; ///< every line's bytes; a changed line's old bytes stay unused
        std::vector<Span> Lines;
    };

public:
    /// Walks the lines as views; a view is valid until the list it came from is changed or destroyed.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        std::string_view operator*() const { return {bytes + span->Offset, span->Size}; }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return ++span, *this; }
        Iterator operator++(int) { return Iterator(bytes, span++); }
        Iterator& operator--() { return --span, *this; }
        Iterator operator--(int) { return Iterator(bytes, span--); }
        Iterator& operator+=(difference_type n) { return span += n, *this; }
        Iterator& operator-=(difference_type n) { return span -= n, *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(Iterator a, Iterator b) { return a.span - b.span; }
        friend bool operator==(Iterator a, Iterator b) { return a.span == b.span; }
        friend auto operator<=>(Iterator a, Iterator b) { return a.span <=> b.span; }

    private:
        friend class TextLines;
        Iterator(const char* bytes, const Span* span) : bytes(bytes), span(span) {}
        const char* bytes = nullptr;
        const Span* span = nullptr;
    };

    TextLines() = default;
    /// Same as SetText(text).
    explicit TextLines(std::string_view text) { SetText(text); }

    /// Replaces the lines by those of `text`: CR LF, a lone CR and a lone LF each end a line (LF CR is
    /// two ends), a line end at the very end adds no empty line, and a NUL ends the text. A text larger
    /// than the list or memory can hold raises ECorruptFile and leaves the list empty.
    void SetText(std::string_view text);
    /// SetText that keeps `text`'s own buffer instead of copying it.
    void TakeText(std::string&& text);
    /// Every line followed by CR LF, so SetText(Text()) gives the same lines back.
    std::string Text() const;
    /// The lines separated by CR LF, with no line end after the last.
    std::string JoinedText() const;

    int Count() const { return static_cast<int>(count); }
    bool Empty() const { return count == 0; }
    /// The line at `index` (0 <= index < Count()), valid until this list is changed or destroyed.
    std::string_view operator[](int index) const {
        const Span& span = store->Lines[first + static_cast<size_t>(index)];
        return {store->Bytes.data() + span.Offset, span.Size};
    }
    void Set(int index, std::string_view line);
    void Append(std::string_view line);
    void Clear();
    void Reserve(int lineCount);

    /// Replaces the lines by lines [first, last) of `other`, sharing them with it.
    void AssignRange(const TextLines& other, int first, int last);

    /// Line number of the first line that equals "[" + name + "]" without regard to letter case
    /// (Latin and Cyrillic), or -1 when there is none.
    int FindHeader(std::string_view name) const;

    Iterator begin() const;
    Iterator end() const { return begin() + static_cast<std::ptrdiff_t>(count); }

    bool operator==(const TextLines& other) const;

private:
    void SplitLines();
    void DropIndex();
    void BuildIndex() const;
    /// Makes the lines this list's own, whole store, before they change.
    void Own();
    /// True when `line` views bytes of this list's buffer.
    bool Shows(std::string_view line) const;
    /// Adds `line`'s bytes to the own store's buffer and answers their span.
    Span AddBytes(std::string_view line);

    std::shared_ptr<Store> store; ///< null while empty; lines [first, first + count) of store->Lines
    size_t first = 0;
    size_t count = 0;
    // Folded section name (without brackets) -> line number of its first header line.
    mutable std::unordered_map<std::string, int> headerIndex;
    mutable bool indexBuilt = false;
};

/// Parses the integer syntax of section text: leading spaces, then either an optional sign and decimal
/// digits within int32, or "$", "x", "X", "0x", "0X" and 1 to 8 hex digits taken as a 32-bit pattern;
/// nothing may follow. Answers false (value untouched) for anything else.
bool ParseInteger(std::string_view text, int32_t& value);

/// Empties `destination`; when `source` has the header [name] (whole line, any letter case), copies the
/// lines after its first occurrence up to the next line starting with "[" and answers true.
bool FindSection(const TextLines& source, TextLines& destination, std::string_view name);

/// The value of the first line "key=value" whose text before the first "=" equals `key` (any letter
/// case, blanks count), or `defaultValue` when there is no such line or its value is empty.
std::string ReadString(const TextLines& lines, std::string_view key, std::string_view defaultValue);

/// The key's value as an integer (see ParseInteger), or `defaultValue` when missing, empty or invalid.
int32_t ReadInteger(const TextLines& lines, std::string_view key, int32_t defaultValue);

/// True when the low 8 bits of the key's integer are not zero; `defaultValue` when missing or invalid.
bool ReadFlag(const TextLines& lines, std::string_view key, bool defaultValue);

/// Sets all six attributes of `font` from the section "Font" + name of the whole text (a bad or missing
/// key gives that key's default); leaves `font` untouched when the section does not exist.
void ReadFontSection(const TextLines& text, std::string_view name, FontSpec& font);

/// Sets the attributes of `font` from "name,style,charset,color,pitch,size" (empty or missing fields
/// give the defaults). A non-numeric field raises EConvertError::InvalidInteger with the attributes
/// before it already set and the rest untouched.
void FontFromText(std::string_view text, FontSpec& font);

/// The text with every "&<hr>" (exact case) replaced by CR LF.
std::string DecodeLineBreaks(std::string_view text);

/// The text with CR LF pairs removed until none is left (a pair that forms when an inner one goes is
/// removed too); lone CR and LF stay.
std::string RemoveLineBreaks(std::string_view text);

} // namespace kavro
