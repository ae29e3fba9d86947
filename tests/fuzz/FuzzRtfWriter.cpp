// RTF from arbitrary run texts and font names: the document stays 7-bit, its groups stay balanced
// and never close before the end, so no text byte can end the document or open a control group.
#include "results/RtfWriter.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace kavro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    StyledText text;
    // Pieces separated by 0xFF: alternately a font name and a run text; a piece's first byte sets the style.
    FontSpec font;
    bool nameNext = true;
    for (size_t from = 0; from <= input.size();) {
        const size_t end = std::min(input.find('\xFF', from), input.size());
        const std::string_view piece = input.substr(from, end - from);
        if (nameNext) {
            font.Name = std::string(piece);
            font.Style = piece.empty() ? 0 : static_cast<uint8_t>(piece[0]) & 0x0F;
            font.Color = static_cast<int32_t>(piece.size() * 0x01020304u);
            font.Size = static_cast<int32_t>(piece.size()) - 3;
        } else {
            text.AppendRichText(piece, font);
        }
        nameNext = !nameNext;
        from = end + 1;
    }
    const std::string rtf = WriteRtf(text);
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        if (c >= 0x80)
            std::abort();
        if (c == '\\') {
            ++i; // the escaped character or the first letter of a control word
            continue;
        }
        if (c == '{')
            ++depth;
        if (c == '}' && --depth == 0 && i + 2 < rtf.size())
            std::abort();
        if (depth < 0)
            std::abort();
    }
    if (depth != 0)
        std::abort();
    return 0;
}
