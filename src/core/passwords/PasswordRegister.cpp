#include "passwords/PasswordRegister.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/ShortDates.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <zlib.h>

namespace kavro {

namespace {

// Field 0 of a register line.
std::string_view NameOf(std::string_view line) {
    return line.substr(0, line.find('@'));
}

// Field 1 of a register line; a line without it holds no password (not an empty one).
std::optional<std::string_view> PasswordOf(std::string_view line) {
    const size_t first = line.find('@');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = line.substr(first + 1);
    return rest.substr(0, rest.find('@'));
}

// The register is rewritten in place, which no share can do in one step and a crash can tear. So its next
// content is first written whole beside it, with its size and checksum; a writer that dies between that
// and the end of the rewrite leaves it there, and the next one to open the register finishes the rewrite.
constexpr std::string_view PendingMark = "KavroPending 1 ";

QString PendingPath(const QString& path) {
    return path + QLatin1String(".new");
}

std::uint32_t Checksum(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string PendingText(std::string_view bytes) {
    std::string text(PendingMark);
    text += std::to_string(bytes.size()) + ' ' + std::to_string(Checksum(bytes)) + "\r\n";
    text += bytes;
    return text;
}

// The content a pending file holds when it was written whole.
std::optional<std::string> PendingBytes(std::string_view text) {
    if (!text.starts_with(PendingMark))
        return std::nullopt;
    text.remove_prefix(PendingMark.size());
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view head = text.substr(0, end);
    const size_t blank = head.find(' ');
    std::uint64_t size = 0;
    std::uint32_t checksum = 0;
    if (blank == std::string_view::npos ||
        std::from_chars(head.data(), head.data() + blank, size).ptr != head.data() + blank ||
        std::from_chars(head.data() + blank + 1, head.data() + head.size(), checksum).ptr != head.data() + head.size())
        return std::nullopt;
    const std::string_view bytes = text.substr(end + 2);
    if (bytes.size() != size || Checksum(bytes) != checksum)
        return std::nullopt;
    return std::string(bytes);
}

// What a writer that died in the middle of a rewrite meant the register to hold; only asked while the
// register itself is held, so no live writer is at work on it.
std::optional<std::string> PendingContent(const QString& path) {
    const QString pending = PendingPath(path);
    if (!FileExists(pending))
        return std::nullopt;
    const std::unique_ptr<SharedFile> file = OpenFile(pending, ReadShareRead);
    const std::optional<std::string> text = file ? file->ReadAll() : std::nullopt;
    return text ? PendingBytes(*text) : std::nullopt;
}

bool WritePending(const QString& path, std::string_view bytes) {
    const QString pending = PendingPath(path);
    const std::unique_ptr<SharedFile> file = OpenFile(pending, WriteShareNone, FileDisposition::CreateAlways);
    if (file && file->WriteAll(PendingText(bytes)) && file->Sync())
        return true;
    ForceDeleteFile(pending);
    return false;
}

} // namespace

QString RegisterFilePath(const QString& journalDir) {
    return JoinPath(journalDir, QLatin1String(RegisterFileName));
}

bool FitsRegister(std::string_view field) {
    return field.find_first_of(std::string_view("@\r\n\0", 4)) == std::string_view::npos;
}

PasswordCase DecidePasswordCase(const TextLines& registerLines, std::string_view name, std::string_view password) {
    // Stored, such a name or password would shift or split the fields of its line and never be matched
    // again, leaving the name open to any password.
    if (!FitsRegister(name) || !FitsRegister(password))
        return PasswordCase::WrongPassword;
    bool taken = false;
    for (const std::string_view line : registerLines) {
        const std::optional<std::string_view> registered = PasswordOf(line);
        if (EqualsNoCase(NameOf(line), name))
            return registered == password ? PasswordCase::KnownName : PasswordCase::WrongPassword;
        taken = taken || registered == password;
    }
    return taken ? PasswordCase::TakenPassword : PasswordCase::NewName;
}

std::string RegisterEntry(const Examinee& examinee, const QDate& today) {
    // The group is information only, but a line break in it would start a line of its own.
    std::string group = examinee.Group;
    std::replace_if(
        group.begin(), group.end(), [](char c) { return !FitsRegister(std::string_view(&c, 1)); }, ' ');
    return examinee.Name + '@' + examinee.Password + '@' + group + '@' + FormatShortDate(today);
}

bool LooksLikeRegister(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (std::count(line.begin(), line.end(), '@') != 3)
            return false;
        try {
            if (!ParseShortDate(line.substr(line.rfind('@') + 1)).isValid())
                return false;
        } catch (const KavroError&) {
            return false;
        }
    }
    return true;
}

RegisterLoad LoadRegister(const QString& path, TextLines& registerLines) {
    registerLines.Clear();
    EnsureFileExists(path);
    // A register we could not read must never pass for an empty one: every name would be new.
    const std::unique_ptr<SharedFile> file = OpenWithRetries(path, ReadShareNone);
    if (!file)
        return RegisterLoad::NotOpened;
    // The content a dead writer left whole beside the register wins over the half-rewritten file.
    std::optional<std::string> bytes = PendingContent(path);
    if (!bytes)
        bytes = file->ReadAll();
    if (!bytes)
        return RegisterLoad::NotRead;
    if (bytes->size() < 2)
        return RegisterLoad::Loaded;
    const std::string text = UnscrambleBytes(*bytes, RegisterFileKey(), {});
    if (text.empty() || !LooksLikeRegister(text))
        return RegisterLoad::NotRegister;
    registerLines.SetText(text);
    return RegisterLoad::Loaded;
}

RegisterSave SaveRegisterEntry(const QString& path, const std::string& entry, TextLines& registerLines,
                               Random& random) {
    // Held with no sharing from the read to the write, so no workstation can add an entry in between
    // that this write would drop.
    const std::unique_ptr<SharedFile> file = OpenOrCreateWithRetries(path, ReadWriteShareNone);
    if (!file)
        return RegisterSave::NotOpened;
    std::optional<std::string> bytes = PendingContent(path);
    if (bytes) {
        // The last writer died in the middle of its rewrite: it is finished first.
        if (!file->WriteAll(*bytes) || !file->Sync())
            return RegisterSave::NotWritten;
    } else {
        bytes = file->ReadAll();
    }
    // A pending file that was not written whole is dropped: its writer never touched the register.
    ForceDeleteFile(PendingPath(path));
    if (!bytes)
        return RegisterSave::NotRead;
    if (bytes->size() >= 2) {
        const std::string text = UnscrambleBytes(*bytes, RegisterFileKey(), {});
        // Writing our entry over a register we cannot read would wipe it for everyone who can.
        if (text.empty() || !LooksLikeRegister(text))
            return RegisterSave::NotRegister;
        registerLines.SetText(text);
    }
    const std::string_view name = NameOf(entry);
    if (std::any_of(registerLines.begin(), registerLines.end(),
                    [&](std::string_view line) { return EqualsNoCase(NameOf(line), name); }))
        return RegisterSave::NameTaken;
    registerLines.Append(entry);
    MemoryStream scrambled;
    // Other tools read the register as lines separated by CR LF: none follows the last entry.
    ScrambleStream(MemoryStream(registerLines.JoinedText()), scrambled, RegisterFileKey(), random);
    if (!WritePending(path, scrambled.Data()))
        return RegisterSave::NotWritten;
    if (!file->WriteAll(scrambled.Data()) || !file->Sync()) {
        // A failed write leaves the file as it was, which is what the register then holds.
        ForceDeleteFile(PendingPath(path));
        return RegisterSave::NotWritten;
    }
    ForceDeleteFile(PendingPath(path));
    return RegisterSave::Saved;
}

} // namespace kavro
