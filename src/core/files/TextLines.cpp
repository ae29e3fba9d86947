#include "files/TextLines.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

namespace kavro {

namespace {

const char* const DefaultTypeface = "MS Sans Serif";
constexpr int32_t DefaultFontSize = 8;

bool IsHeaderLine(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The value of the first line whose text before its first "=" is `key`; nullopt when no line matches.
std::optional<std::string_view> FindValue(const TextLines& lines, std::string_view key) {
    // The text before the first "=" never holds one, so such a key matches no line.
    if (key.find('=') != std::string_view::npos)
        return std::nullopt;
    const size_t k = key.size();
    for (const std::string_view line : lines) {
        if (line.size() > k && line[k] == '=' && EqualsNoCase(line.substr(0, k), key))
            return line.substr(k + 1);
    }
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int32_t IntegerField(std::string_view field, int32_t defaultValue) {
    if (field.empty())
        return defaultValue;
    int32_t value = 0;
    if (!ParseInteger(field, value))
        throw EConvertError::InvalidInteger(field);
    return value;
}

// Fills `lines` by `fill`, or leaves them empty: a text larger than memory holds comes only from a
// damaged or hostile file.
template <typename Fill> void WholeOrDamaged(TextLines& lines, Fill fill) {
    try {
        fill();
    } catch (const std::bad_alloc&) {
        lines.Clear();
        throw ECorruptFile();
    } catch (const ECorruptFile&) {
        lines.Clear();
        throw;
    }
}

} // namespace

void TextLines::SetText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    WholeOrDamaged(*this, [&] {
        if (text.size() > UINT32_MAX)
            throw ECorruptFile();
        TakeText(std::string(text));
    });
}

void TextLines::TakeText(std::string&& text) {
    Clear();
    WholeOrDamaged(*this, [&] {
        const size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        // Spans count in 32 bits; a larger text is nothing a real exam or language file can be.
        if (text.size() > UINT32_MAX)
            throw ECorruptFile();
        store = std::make_shared<Store>();
        store->Bytes = std::move(text);
        SplitLines();
    });
}

namespace {

// Sixteen bytes handled as one value (GCC and clang turn the operators into SIMD instructions).
using Lane = unsigned char __attribute__((vector_size(16)));
constexpr size_t LaneSize = sizeof(Lane);

// The number of lines SetText makes of `text` (no NUL in it): every CR, LF and CR LF ends one, and a
// last line without an end counts too. Counted sixteen bytes at a time, so that the spans can be
// sized exactly for little more than the cost of reading the text once.
size_t CountLines(std::string_view text) {
    const char* const p = text.data();
    const size_t n = text.size();
    Lane cr;
    Lane lf;
    std::memset(&cr, '\r', LaneSize);
    std::memset(&lf, '\n', LaneSize);
    size_t ends = 0;
    size_t i = 0;
    // Each lane counts at most one per round; 255 rounds fit its byte.
    while (i + LaneSize < n) {
        Lane lineEnds{};
        Lane pairs{};
        for (int round = 0; round < 255 && i + LaneSize < n; ++round, i += LaneSize) {
            Lane here;
            Lane next;
            std::memcpy(&here, p + i, LaneSize);
            std::memcpy(&next, p + i + 1, LaneSize);
            const Lane isCr = reinterpret_cast<Lane>(here == cr);
            lineEnds += (isCr | reinterpret_cast<Lane>(here == lf)) & 1;
            pairs += (isCr & reinterpret_cast<Lane>(next == lf)) & 1;
        }
        for (size_t lane = 0; lane < LaneSize; ++lane)
            ends += static_cast<size_t>(lineEnds[lane] - pairs[lane]);
    }
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            ++ends;
        } else if (p[i] == '\r') {
            ++ends;
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
        }
    }
    return ends + (n > 0 && p[n - 1] != '\r' && p[n - 1] != '\n' ? 1 : 0);
}

} // namespace

void TextLines::SplitLines() {
    const char* const bytes = store->Bytes.data();
    const char* const end = bytes + store->Bytes.size();
    // Sized first: growing by doubling would hold up to three times the spans at the moment of a move.
    std::vector<Span>& lines = store->Lines;
    lines.reserve(CountLines(store->Bytes));
    const char* start = bytes;
    // `q` is a CR or an LF, in order; the LF of a CR LF comes after its line has ended.
    auto lineEnd = [&](const char* q) {
        if (q < start)
            return;
        lines.push_back({static_cast<uint32_t>(start - bytes), static_cast<uint32_t>(q - start)});
        // CR LF is one line end; LF CR is two, the second ending an empty line.
        if (*q == '\r' && q + 1 != end && q[1] == '\n')
            ++q;
        start = q + 1;
    };
    const char* p = bytes;
    if constexpr (std::endian::native == std::endian::little) {
        // Lines are short: the line ends of sixteen bytes at a time, as one bit per byte of two words.
        Lane cr;
        Lane lf;
        std::memset(&cr, '\r', LaneSize);
        std::memset(&lf, '\n', LaneSize);
        for (; static_cast<size_t>(end - p) >= LaneSize; p += LaneSize) {
            Lane here;
            std::memcpy(&here, p, LaneSize);
            const Lane hits = (reinterpret_cast<Lane>(here == cr) | reinterpret_cast<Lane>(here == lf)) & 1;
            uint64_t words[2];
            std::memcpy(words, &hits, LaneSize);
            for (int w = 0; w < 2; ++w)
                for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                    lineEnd(p + w * 8 + std::countr_zero(bits) / 8);
        }
    }
    for (; p != end; ++p)
        if (*p == '\r' || *p == '\n')
            lineEnd(p);
    if (start != end)
        lines.push_back({static_cast<uint32_t>(start - bytes), static_cast<uint32_t>(end - start)});
    count = lines.size();
}

std::string TextLines::JoinedText() const {
    std::string out = Text();
    if (!out.empty())
        out.resize(out.size() - 2);
    return out;
}

std::string TextLines::Text() const {
    size_t total = 0;
    for (const std::string_view line : *this)
        total += line.size() + 2;
    std::string out;
    out.reserve(total);
    for (const std::string_view line : *this) {
        out += line;
        out += "\r\n";
    }
    return out;
}

TextLines::Iterator TextLines::begin() const {
    return store ? Iterator(store->Bytes.data(), store->Lines.data() + first) : Iterator();
}

bool TextLines::operator==(const TextLines& other) const {
    return count == other.count && std::equal(begin(), end(), other.begin());
}

void TextLines::Own() {
    if (!store) {
        store = std::make_shared<Store>();
        return;
    }
    if (store.use_count() == 1 && first == 0 && count == store->Lines.size())
        return;
    // Only the lines shown are copied, packed together.
    auto own = std::make_shared<Store>();
    size_t bytes = 0;
    for (const std::string_view line : *this)
        bytes += line.size();
    own->Bytes.reserve(bytes);
    own->Lines.reserve(count);
    for (const std::string_view line : *this) {
        own->Lines.push_back({static_cast<uint32_t>(own->Bytes.size()), static_cast<uint32_t>(line.size())});
        own->Bytes += line;
    }
    store = std::move(own);
    first = 0;
}

bool TextLines::Shows(std::string_view line) const {
    if (!store || line.empty())
        return false;
    const std::less_equal<const char*> notAfter;
    const char* const bytes = store->Bytes.data();
    return notAfter(bytes, line.data()) && notAfter(line.data(), bytes + store->Bytes.size());
}

TextLines::Span TextLines::AddBytes(std::string_view line) {
    std::string& bytes = store->Bytes;
    if (line.size() > UINT32_MAX - bytes.size())
        throw ECorruptFile();
    const Span span{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(line.size())};
    bytes += line;
    return span;
}

void TextLines::Set(int index, std::string_view line) {
    if (Shows(line)) // Own() may drop the buffer the view points into
        return Set(index, std::string(line));
    Own();
    Span& span = store->Lines[static_cast<size_t>(index)];
    if (line.size() <= span.Size) {
        std::copy(line.begin(), line.end(), store->Bytes.begin() + span.Offset);
        span.Size = static_cast<uint32_t>(line.size());
    } else {
        span = AddBytes(line);
    }
    DropIndex();
}

void TextLines::Append(std::string_view line) {
    if (Shows(line))
        return Append(std::string(line));
    Own();
    store->Lines.push_back(AddBytes(line));
    ++count;
    // Keep a built index valid: a new header only counts when its name has not occurred yet.
    const std::string_view added = (*this)[Count() - 1];
    if (indexBuilt && IsHeaderLine(added))
        headerIndex.emplace(FoldedCopy(added.substr(1, added.size() - 2)), Count() - 1);
}

void TextLines::Reserve(int lineCount) {
    Own();
    store->Lines.reserve(static_cast<size_t>(lineCount));
}

void TextLines::Clear() {
    store.reset();
    first = 0;
    count = 0;
    DropIndex();
}

void TextLines::AssignRange(const TextLines& other, int from, int to) {
    const std::shared_ptr<Store> lines = other.store; // `other` may be this list
    const size_t start = other.first + static_cast<size_t>(from);
    Clear();
    if (to > from) {
        store = lines;
        first = start;
        count = static_cast<size_t>(to - from);
    }
}

void TextLines::DropIndex() {
    if (indexBuilt) {
        headerIndex.clear();
        indexBuilt = false;
    }
}

void TextLines::BuildIndex() const {
    headerIndex.clear();
    for (size_t i = 0; i < count; ++i) {
        const std::string_view line = (*this)[static_cast<int>(i)];
        if (IsHeaderLine(line))
            headerIndex.emplace(FoldedCopy(line.substr(1, line.size() - 2)), static_cast<int>(i));
    }
    indexBuilt = true;
}

int TextLines::FindHeader(std::string_view name) const {
    if (!indexBuilt)
        BuildIndex();
    const auto it = headerIndex.find(FoldedCopy(name));
    return it == headerIndex.end() ? -1 : it->second;
}

bool ParseInteger(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return false;

    size_t hexStart = 0;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X')
        hexStart = i + 1;
    else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        hexStart = i + 2;
    if (hexStart != 0) {
        const size_t digits = text.size() - hexStart;
        if (digits < 1 || digits > 8)
            return false;
        uint32_t pattern = 0;
        for (size_t j = hexStart; j < text.size(); ++j) {
            const int d = HexDigit(text[j]);
            if (d < 0)
                return false;
            pattern = (pattern << 4) | static_cast<uint32_t>(d);
        }
        value = static_cast<int32_t>(pattern);
        return true;
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool FindSection(const TextLines& source, TextLines& destination, std::string_view name) {
    const int header = source.FindHeader(name);
    if (header < 0) {
        destination.Clear();
        return false;
    }
    int last = header + 1;
    while (last < source.Count() && (source[last].empty() || source[last].front() != '['))
        ++last;
    destination.AssignRange(source, header + 1, last);
    return true;
}

std::string ReadString(const TextLines& lines, std::string_view key, std::string_view defaultValue) {
    const auto value = FindValue(lines, key);
    return std::string(value && !value->empty() ? *value : defaultValue);
}

int32_t ReadInteger(const TextLines& lines, std::string_view key, int32_t defaultValue) {
    const auto text = FindValue(lines, key);
    int32_t value = defaultValue;
    if (text && ParseInteger(*text, value))
        return value;
    return defaultValue;
}

bool ReadFlag(const TextLines& lines, std::string_view key, bool defaultValue) {
    const auto text = FindValue(lines, key);
    int32_t value = 0;
    if (text && ParseInteger(*text, value))
        return (value & 0xFF) != 0;
    return defaultValue;
}

void ReadFontSection(const TextLines& text, std::string_view name, FontSpec& font) {
    TextLines section;
    if (!FindSection(text, section, "Font" + std::string(name)))
        return;
    font.Name = ReadString(section, "Name", DefaultTypeface);
    font.Style = static_cast<uint8_t>(ReadInteger(section, "Style", 0));
    font.Charset = static_cast<uint8_t>(ReadInteger(section, "Charset", 0));
    font.Color = ReadInteger(section, "Color", 0);
    font.Pitch = static_cast<uint8_t>(ReadInteger(section, "Pitch", 0));
    font.Size = ReadInteger(section, "Size", DefaultFontSize);
}

void FontFromText(std::string_view text, FontSpec& font) {
    std::string_view fields[6];
    size_t count = 0;
    size_t start = 0;
    while (count < 6) {
        const size_t comma = text.find(',', start);
        fields[count++] = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // Attributes are set in order, so a bad field leaves the ones after it as they were.
    font.Name = fields[0].empty() ? std::string(DefaultTypeface) : std::string(fields[0]);
    font.Style = static_cast<uint8_t>(IntegerField(fields[1], 0));
    font.Charset = static_cast<uint8_t>(IntegerField(fields[2], 0));
    font.Color = IntegerField(fields[3], 0);
    font.Pitch = static_cast<uint8_t>(IntegerField(fields[4], 0));
    font.Size = IntegerField(fields[5], DefaultFontSize);
}

std::string DecodeLineBreaks(std::string_view text) {
    constexpr std::string_view marker = "&<hr>";
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(marker, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out += "\r\n";
        pos = hit + marker.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string RemoveLineBreaks(std::string_view text) {
    // Deleting pairs one at a time can join a CR and an LF that were apart ("\r\r\n\n" vanishes whole);
    // a stack gives that same end result in one pass.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n' && !out.empty() && out.back() == '\r')
            out.pop_back();
        else
            out.push_back(c);
    }
    return out;
}

} // namespace kavro
