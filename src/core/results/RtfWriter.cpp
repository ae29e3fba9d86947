#include "results/RtfWriter.h"

#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace kavro {
namespace {

constexpr uint8_t AnsiCharset = 0;
constexpr uint8_t DefaultCharset = 1;
constexpr uint8_t CyrillicCharset = 204;
constexpr int DefaultPoints = 8;

// Every text of the system is Windows-1251, so a font that asks for "the ANSI set" or "the default
// set" is Cyrillic here; a reader would otherwise take its \'hh bytes as Western letters.
uint8_t RtfCharset(uint8_t charset) {
    return charset == AnsiCharset || charset == DefaultCharset ? CyrillicCharset : charset;
}

struct FontKey {
    std::string Name;
    uint8_t Charset;
    uint8_t Pitch;
    bool operator==(const FontKey&) const = default;
};

template <typename T> int IndexOf(std::vector<T>& table, const T& value) {
    const auto at = std::find(table.begin(), table.end(), value);
    if (at != table.end())
        return static_cast<int>(at - table.begin());
    table.push_back(value);
    return static_cast<int>(table.size() - 1);
}

void AppendHex(std::string& out, unsigned char c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\'%02x", c);
    out += hex;
}

// Text bytes as RTF: the three special characters escaped, line ends as paragraphs, everything
// outside printable ASCII as \'hh so that no byte of the text can start a control word or group.
void AppendText(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\par\n";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c >= 0x80) {
            AppendHex(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
}

// A font name ends at ';' in the font table, so that character is written as a hex escape as well.
void AppendFontName(std::string& out, std::string_view name) {
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ';' || c < 0x20 || c >= 0x80)
            AppendHex(out, c);
        else if (c == '\\' || c == '{' || c == '}')
            out.append(1, '\\').append(1, ch);
        else
            out += ch;
    }
}

} // namespace

int32_t ResolveColor(int32_t color) {
    const auto bits = static_cast<uint32_t>(color);
    if (!(bits & 0x80000000u))
        return static_cast<int32_t>(bits & 0x00FFFFFFu);
    switch (bits & 0xFFu) {
    case 1: // desktop
        return 0x00000000;
    case 2:  // active caption
    case 13: // highlight
    case 29: // menu highlight
        return 0x00D77800;
    case 4:  // menu
    case 5:  // window
    case 9:  // caption text
    case 14: // highlight text
    case 20: // button highlight
    case 24: // info background
        return 0x00FFFFFF;
    case 12: // application workspace
        return 0x00ABABAB;
    case 15: // button face
    case 22: // 3D light
    case 30: // menu bar
        return 0x00F0F0F0;
    case 16: // button shadow
        return 0x00A0A0A0;
    case 17: // grey text
        return 0x006D6D6D;
    case 26: // hot light
        return 0x00CC6600;
    default: // window text, menu text, button text, 3D dark shadow, info text and the rest
        return 0x00000000;
    }
}

std::string WriteRtf(const StyledText& text) {
    std::vector<FontKey> fonts;
    std::vector<int32_t> colors;
    std::string body;
    for (const StyledRun& run : text.Runs()) {
        const FontSpec& f = run.Font;
        const int fontIndex = IndexOf(fonts, FontKey{f.Name, RtfCharset(f.Charset), f.Pitch});
        // Colour 0 of the table is the reader's automatic colour; ours start at 1.
        const int colorIndex = IndexOf(colors, ResolveColor(f.Color)) + 1;
        const int halfPoints = 2 * (f.Size > 0 ? std::min(f.Size, 1638) : DefaultPoints);
        body += "\\plain\\f" + std::to_string(fontIndex) + "\\fs" + std::to_string(halfPoints);
        if (f.Style & FontSpec::Bold)
            body += "\\b";
        if (f.Style & FontSpec::Italic)
            body += "\\i";
        if (f.Style & FontSpec::Underline)
            body += "\\ul";
        if (f.Style & FontSpec::StrikeOut)
            body += "\\strike";
        body += "\\cf" + std::to_string(colorIndex) + ' ';
        AppendText(body, run.Text);
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\n{\\fonttbl";
    if (fonts.empty())
        fonts.push_back(FontKey{FontSpec{}.Name, CyrillicCharset, 0});
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontKey& f = fonts[i];
        out += "{\\f" + std::to_string(i) + (f.Pitch == 2 ? "\\fmodern" : "\\fswiss") + "\\fcharset" +
               std::to_string(f.Charset);
        if (f.Pitch == 1 || f.Pitch == 2)
            out += "\\fprq" + std::to_string(f.Pitch);
        out += ' ';
        AppendFontName(out, f.Name);
        out += ";}";
    }
    out += "}\n{\\colortbl ;";
    for (const int32_t rgb : colors) {
        const auto bits = static_cast<uint32_t>(rgb);
        out += "\\red" + std::to_string(bits & 0xFF) + "\\green" + std::to_string((bits >> 8) & 0xFF) + "\\blue" +
               std::to_string((bits >> 16) & 0xFF) + ';';
    }
    out += "}\n\\pard ";
    out += body;
    out += "}\n";
    return out;
}

void SaveRtfFile(const StyledText& text, const QString& path) {
    const std::string rtf = WriteRtf(text);
    const std::unique_ptr<SharedFile> file = OpenFile(path, WriteShareNone, FileDisposition::CreateAlways);
    if (!file || !file->WriteAll(rtf))
        throw EFCreateError(ToCp1251(path));
}

} // namespace kavro
