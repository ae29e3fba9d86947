/*
 * Builds the message texts of the core's exceptions; a file name or value is copied in byte for
 * byte, so callers must pass it already in Windows-1251.
 */
#include "util/KavroError.h"

namespace kavro {

EFOpenError::EFOpenError(std::string_view fileName) : KavroError("Cannot open file " + std::string(fileName)) {}

EFCreateError::EFCreateError(std::string_view fileName) : KavroError("Cannot create file " + std::string(fileName)) {}

EReadError::EReadError() : KavroError("Stream read error") {}

EConvertError EConvertError::InvalidInteger(std::string_view text) {
    return EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

ECorruptFile::ECorruptFile() : KavroError("The data are damaged.") {}

} // namespace kavro
