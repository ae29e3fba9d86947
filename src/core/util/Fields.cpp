/*
 * Cuts separated records into caller-owned strings in one pass, with a single-field lookup built
 * on the same split.
 */
#include "util/Fields.h"

#include <array>

namespace kavro {

int SplitFields(std::string_view text, char separator, std::span<std::string> fields) {
    for (auto& field : fields)
        field.clear();
    std::size_t index = 0;
    int separators = 0;
    // Text beyond the last slot is dropped but its separators still count: "a@b@c" into two fields
    // gives "a" and "b" and answers 2.
    for (const char c : text) {
        if (c == separator) {
            ++index;
            ++separators;
        } else if (index < fields.size()) {
            fields[index].push_back(c);
        }
    }
    return separators;
}

std::string FieldAt(std::string_view text, char separator, int index) {
    std::array<std::string, 10> fields;
    if (index < 0 || index >= static_cast<int>(fields.size()))
        return {};
    SplitFields(text, separator, fields);
    return std::move(fields[static_cast<std::size_t>(index)]);
}

} // namespace kavro
