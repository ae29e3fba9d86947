// Short dates come from exam files: any bytes must give a date or a conversion error, nothing else.
#include "util/KavroError.h"
#include "util/ShortDates.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QDate date;
    try {
        date = kavro::ParseShortDate(text);
    } catch (const kavro::KavroError&) {
        return 0;
    }
    // A parsed date is a real day, and its short text parses again (outside the try: no error allowed).
    if (!date.isValid() || kavro::ParseShortDate(kavro::FormatShortDate(date)).day() != date.day())
        std::abort();
    return 0;
}
