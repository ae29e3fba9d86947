/*
 * Takes byte limits from environment variables, with built-in defaults behind them.
 * ParseSizeSetting returns 0 for unusable or overflowing text, and SizeSetting answers 0 with the
 * default, so a limit can never be set to zero.
 */
#include "files/Limits.h"

#include <QByteArray>
#include <QtGlobal>

#include <cctype>
#include <cstdint>

namespace kavro {
namespace {

std::size_t SizeSetting(const char* variable, std::size_t builtIn) {
    const QByteArray value = qgetenv(variable);
    const std::size_t parsed = value.isEmpty() ? 0 : ParseSizeSetting(value.constData());
    return parsed > 0 ? parsed : builtIn;
}

} // namespace

std::size_t ParseSizeSetting(const char* text) {
    std::size_t value = 0;
    const char* p = text;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        const auto digit = static_cast<std::size_t>(*p - '0');
        // Tested before multiplying, since an unsigned overflow would wrap silently to a small
        // limit.
        if (value > (SIZE_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    int shift = 0;
    switch (std::toupper(static_cast<unsigned char>(*p))) {
    case 'K':
        shift = 10;
        break;
    case 'M':
        shift = 20;
        break;
    case 'G':
        shift = 30;
        break;
    case '\0':
        return value;
    default:
        return 0;
    }
    // The suffix must be the last character: "64K" gives 64 << 10 = 65536, while "64KB" gives 0.
    // The shift is also checked for overflow beforehand.
    if (p[1] != '\0' || value > (SIZE_MAX >> shift))
        return 0;
    return value << shift;
}

std::size_t InflateLimit() {
    return SizeSetting("KAVRO_INFLATE_LIMIT", std::size_t(1) << 30);
}

std::size_t PictureSizeLimit() {
    return SizeSetting("KAVRO_PICTURE_LIMIT", std::size_t(256) << 20);
}

} // namespace kavro
