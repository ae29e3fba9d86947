#include "texts/FormatNumbers.h"

namespace kavro {

namespace {

// Copies `format`, replacing "%%" by "%" and each "%<spec>" by what `next` answers for it (nothing left
// to put in: the placeholder stays as written).
template <typename Next> std::string Format(std::string_view format, char spec, Next next) {
    std::string out;
    out.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == spec && next(out)) {
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values) {
    auto value = values.begin();
    return Format(format, 'd', [&](std::string& out) {
        if (value == values.end())
            return false;
        out += std::to_string(*value++);
        return true;
    });
}

std::string FormatTexts(std::string_view format, std::initializer_list<std::string_view> texts) {
    auto text = texts.begin();
    return Format(format, 's', [&](std::string& out) {
        if (text == texts.end())
            return false;
        out += *text++;
        return true;
    });
}

} // namespace kavro
