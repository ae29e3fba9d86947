#pragma once
// Records whose fields are separated by one character (the "@" of journals, messages and manager files).

#include <span>
#include <string>
#include <string_view>

namespace kavro {

/// Splits `text` at `separator` into `fields` (all emptied first); fields beyond the list's size are
/// dropped. Answers the number of separators met in the whole text.
int SplitFields(std::string_view text, char separator, std::span<std::string> fields);

/// Field `index` (0..9) of `text` split into ten fields; empty when the text does not reach it or the
/// index is outside 0..9.
std::string FieldAt(std::string_view text, char separator, int index);

} // namespace kavro
