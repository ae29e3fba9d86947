// Comma-form fonts from arbitrary bytes: the typeface is always set, and a failure is the conversion error.
#include "files/TextLines.h"

#include "util/KavroError.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace kavro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view first = text.substr(0, text.find(','));
    const std::string_view expectedName = first.empty() ? std::string_view("MS Sans Serif") : first;
    FontSpec font;
    font.Name = "\x01";
    try {
        FontFromText(text, font);
    } catch (const EConvertError& e) {
        const std::string_view message = e.what(); // ends early when the field holds a NUL
        if (message.empty() || message.front() != '\'')
            std::abort();
    }
    if (font.Name != expectedName)
        std::abort();
    return 0;
}
