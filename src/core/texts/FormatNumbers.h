#pragma once
// Language-file texts such as "Question %d of %d" carry printf-like placeholders. They come from
// outside the program, so they are never handed to printf: only %d, %s and %% are understood here.

#include <initializer_list>
#include <string>
#include <string_view>

namespace kavro {

/// The Windows-1251 text `format` with each "%d" replaced by the next of `values` in decimal and
/// "%%" by "%". A "%d" without a value left, and any other '%', stay as written.
std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values);

/// The same for texts: each "%s" replaced by the next of `texts`, "%%" by "%".
std::string FormatTexts(std::string_view format, std::initializer_list<std::string_view> texts);

} // namespace kavro
