/*
 * Turns a scrambled manager file into a list of subjects and keeps their share passwords in memory
 * no longer than needed. ReadManagerFile unscrambles the text, ParseManagerText cuts it into
 * lines, AppendEntry cuts each line into fields, and the ManagerFile constructor collects the
 * distinct subject groups. WipeSecret clears the plain text after parsing and the passwords when
 * their owner is destroyed or assigned over.
 */
#include "files/ManagerFile.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace kavro {

namespace {

void AppendEntry(std::string_view line, std::vector<ManagerEntry>& out) {
    ManagerEntry& entry = out.emplace_back();
    std::string* const fields[] = {&entry.Caption, &entry.Path, &entry.User, &entry.Password, &entry.SubjectGroup};
    size_t field = 0;
    size_t start = 0;
    // Fields are cut at "@" without copies in between, so a password exists only in its entry.
    for (size_t i = 0; i <= line.size(); ++i) {
        // The end of the line counts as a last separator, so "a@b" fills Caption and Path and
        // leaves the other fields empty.
        if (i < line.size() && line[i] != '@')
            continue;
        if (field < std::size(fields))
            fields[field]->assign(line.substr(start, i - start));
        ++field;
        start = i + 1;
        if (field >= std::size(fields)) // fields 5 and 6 are unused, any further ones dropped
            break;
    }
}

} // namespace

void WipeSecret(std::string& secret) {
    // Writing through volatile keeps the compiler from dropping the zeros as dead stores before
    // clear().
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

ManagerFile::ManagerFile(std::vector<ManagerEntry> list) : entries(std::move(list)) {
    std::unordered_set<std::string> seen;
    for (const ManagerEntry& entry : entries) {
        if (entry.SubjectGroup.empty())
            continue;
        // The folded copy serves only as the lookup key; the list gets the spelling of the first
        // entry.
        if (seen.insert(FoldedCopy(entry.SubjectGroup)).second)
            subjectGroups.push_back(entry.SubjectGroup);
    }
}

ManagerFile::~ManagerFile() {
    for (ManagerEntry& entry : entries)
        WipeSecret(entry.Password);
}

ManagerFile::ManagerFile(ManagerFile&& other) noexcept
    : entries(std::move(other.entries)), subjectGroups(std::move(other.subjectGroups)) {
    other.entries.clear();
}

ManagerFile& ManagerFile::operator=(ManagerFile&& other) noexcept {
    if (this != &other) {
        // The old passwords must be wiped before the assignment below releases their strings.
        for (ManagerEntry& entry : entries)
            WipeSecret(entry.Password);
        entries = std::move(other.entries);
        subjectGroups = std::move(other.subjectGroups);
        other.entries.clear();
    }
    return *this;
}

std::vector<int> ManagerFile::EntriesOf(std::string_view subjectGroup) const {
    std::vector<int> shown;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].SubjectGroup == subjectGroup)
            shown.push_back(static_cast<int>(i));
    return shown;
}

std::vector<ManagerEntry> ParseManagerText(std::string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<ManagerEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            AppendEntry(text.substr(start), entries);
            break;
        }
        AppendEntry(text.substr(start, end - start), entries);
        // CR LF is skipped as one line end: in "a\r\nb" end is 1 and start becomes 3. In "a\n\nb"
        // the blank line still adds an entry with empty fields.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return entries;
}

ManagerFile ReadManagerFile(const QString& path) {
    // Declared outside the try block so that the handler can wipe it too.
    std::string text;
    try {
        // The file's bytes go as soon as they are unscrambled: at most two copies of the file at a time.
        text = LoadUnscrambledText(path, ManagerFileKey(), {});
        ManagerFile file(ParseManagerText(text));
        WipeSecret(text);
        return file;
    } catch (const std::bad_alloc&) {
        // Only a damaged or hostile file is larger than memory holds.
        WipeSecret(text);
        throw ECorruptFile();
    }
}

} // namespace kavro
