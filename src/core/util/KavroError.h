#pragma once
// The file layers report failures as exceptions that carry the message the user will see,
// as Windows-1251 bytes; the general error display of the event loop shows it.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kavro {

/// Base of every error the core raises for the user to see; what() is Windows-1251 text.
class KavroError : public std::runtime_error {
public:
    explicit KavroError(const std::string& message) : std::runtime_error(message) {}
};

/// "Cannot open file %s"
class EFOpenError : public KavroError {
public:
    explicit EFOpenError(std::string_view fileName);
};

/// "Cannot create file %s"
class EFCreateError : public KavroError {
public:
    explicit EFCreateError(std::string_view fileName);
};

/// "Stream read error": data ended before a read was satisfied.
class EReadError : public KavroError {
public:
    EReadError();
};

/// "'%s' is not a valid integer value", or another conversion message.
class EConvertError : public KavroError {
public:
    using KavroError::KavroError;
    static EConvertError InvalidInteger(std::string_view text);
};

/// "The data are damaged.": a container that fails its checks.
class ECorruptFile : public KavroError {
public:
    ECorruptFile();
};

} // namespace kavro
