// Section text from arbitrary bytes through every reader; checks the invariants the loaders rely on.
#include "files/TextLines.h"

#include "util/KavroError.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace kavro;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void ReadEverything(const TextLines& text, const TextLines& section) {
    for (int i = 0; i < section.Count() && i < 16; ++i) {
        const std::string_view line = section[i];
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string key(line.substr(0, eq));
        const std::string value = ReadString(section, key, "default");
        Check(!value.empty());
        int32_t parsed = 0;
        const int32_t integer = ReadInteger(section, key, 17);
        if (ParseInteger(value, parsed))
            Check(integer == parsed);
        (void)ReadFlag(section, key, true);
        FontSpec font;
        try {
            FontFromText(value, font);
        } catch (const EConvertError&) {
        }
        FontSpec fromSection;
        ReadFontSection(text, key, fromSection);
        Check(DecodeLineBreaks(value).find("&<hr>") == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextLines text(bytes);

    // Splitting is stable: the joined text gives the same lines back.
    Check(TextLines(text.Text()) == text);
    // Lines built one by one, and changed with views of their own bytes, are the same lines.
    TextLines built;
    for (const std::string_view line : text)
        built.Append(line);
    Check(built == text);
    if (!built.Empty()) {
        const int last = built.Count() - 1;
        built.Set(0, built[last]);
        Check(built[0] == text[last]);
        built.Set(last, built[last].substr(built[last].size() / 2));
        Check(built[last] == text[last].substr(text[last].size() / 2));
    }

    std::string names[] = {"Setup", "0", "", std::string(bytes.substr(0, 4)), std::string(bytes.substr(0, 1))};
    for (const std::string& name : names) {
        TextLines section;
        if (FindSection(text, section, name)) {
            Check(section.Count() < text.Count());
            ReadEverything(text, section);
        } else {
            Check(section.Count() == 0);
        }
    }
    // Every header line that came first for its name is found at its own place.
    for (int i = 0; i < text.Count() && i < 64; ++i) {
        const std::string_view line = text[i];
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const int at = text.FindHeader(line.substr(1, line.size() - 2));
            Check(at >= 0 && at <= i);
        }
    }

    Check(RemoveLineBreaks(bytes).find("\r\n") == std::string::npos);
    Check(DecodeLineBreaks(bytes).find("&<hr>") == std::string::npos);
    return 0;
}
