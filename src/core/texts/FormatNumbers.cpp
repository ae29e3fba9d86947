#include "texts/FormatNumbers.h"

namespace kavro {

std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values) {
    std::string out;
    out.reserve(format.size() + 16);
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            const char spec = format[i + 1];
            if (spec == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (spec == 'd' && next != values.end()) {
                out += std::to_string(*next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace kavro
