/*
 * Splits a registration source into lines once and answers list requests from the result, without
 * going back to the file. ReadRegistrationSource loads the whole file and passes it to
 * RegistrationLines::FromText, which keeps one text, 32-bit offsets into it for the group and name
 * of each line, and a number for each distinct group. LoadRegistrationLists and FillNamesForGroup
 * then copy texts from there into a RegistrationList, whose Add drops empty and repeated ones.
 */
#include "exam/Registration.h"

#include "files/JournalLines.h"
#include "texts/Cp1251.h"
#include "util/Paths.h"

#include <cstring>
#include <unordered_map>

namespace kavro {

namespace {

// FNV-1a over the folded bytes, so texts equal without regard to case hash alike.
size_t FoldedHash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // Folding has to match EqualsNoCase: if two texts it calls equal hashed differently, a
        // lookup could miss the earlier one and the text would be listed twice.
        hash ^= FoldCase(static_cast<unsigned char>(c));
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

} // namespace

size_t RegistrationList::NoCaseHash::operator()(std::string_view text) const {
    return FoldedHash(text);
}

bool RegistrationList::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
    return EqualsNoCase(a, b);
}

bool RegistrationList::Add(std::string_view text) {
    // The lookup takes the view as it is; a std::string is built only for a text that is new.
    // After "Ab1", adding "AB1" returns false and the list keeps "Ab1".
    if (text.empty() || known.find(text) != known.end())
        return false;
    known.emplace(text);
    items.emplace_back(text);
    return true;
}

bool RegistrationList::Contains(std::string_view text) const {
    return known.find(text) != known.end();
}

void RegistrationList::Clear() {
    items.clear();
    known.clear();
}

namespace {

// Start and length of fields `first` and `first + 1` of an "@" record (empty when the line has fewer).
struct FieldPair {
    size_t FirstStart = 0, FirstLength = 0, SecondStart = 0, SecondLength = 0;
};

// With "7@G1@Ann@5" and `first` 1, the loop steps past "7@", so the first field starts at 2 with
// length 2 and the second at 5 with length 3. Offsets count from the start of the line.
FieldPair FieldsAt(std::string_view line, int first) {
    FieldPair pair;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    for (int i = 0; i < first; ++i) {
        const char* at = static_cast<const char*>(std::memchr(p, '@', static_cast<size_t>(end - p)));
        // Too few separators to reach field `first`: all four numbers stay 0, which the caller
        // sees as an empty group and an empty name.
        if (!at)
            return pair;
        p = at + 1;
    }
    const char* at = static_cast<const char*>(std::memchr(p, '@', static_cast<size_t>(end - p)));
    pair.FirstStart = static_cast<size_t>(p - begin);
    pair.FirstLength = static_cast<size_t>((at ? at : end) - p);
    if (!at)
        return pair;
    p = at + 1;
    at = static_cast<const char*>(std::memchr(p, '@', static_cast<size_t>(end - p)));
    pair.SecondStart = static_cast<size_t>(p - begin);
    pair.SecondLength = static_cast<size_t>((at ? at : end) - p);
    return pair;
}

struct ViewHash {
    size_t operator()(std::string_view text) const { return FoldedHash(text); }
};
struct ViewEqual {
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

} // namespace

RegistrationLines RegistrationLines::FromText(std::string source, bool resultJournal) {
    RegistrationLines lines;
    // The text moves to its final owner before any view is taken, since the group index below
    // keeps views into it. Entries hold offsets instead of views because moving a short
    // std::string can change the address of its characters.
    lines.text = std::move(source);
    // Offsets are 32 bits: a source beyond 4 GB is cut rather than misread.
    if (lines.text.size() > UINT32_MAX)
        lines.text.resize(UINT32_MAX);
    const std::string_view text = lines.text;
    const int groupField = resultJournal ? 1 : 0;
    lines.entries.reserve(text.size() / 48 + 16);
    std::unordered_map<std::string_view, int32_t, ViewHash, ViewEqual> groupIndex;
    // Journals list the same group line after line; the last one found answers most lookups.
    std::string_view lastGroup;
    int32_t lastIndex = -1;
    ForEachJournalLine(text, [&](std::string_view line) {
        const size_t offset = static_cast<size_t>(line.data() - text.data());
        const FieldPair fields = FieldsAt(line, groupField);
        Entry entry{static_cast<uint32_t>(offset + fields.FirstStart), static_cast<uint32_t>(fields.FirstLength),
                    static_cast<uint32_t>(offset + fields.SecondStart), static_cast<uint32_t>(fields.SecondLength), -1};
        if (fields.FirstLength > 0) {
            const std::string_view group = text.substr(entry.GroupStart, entry.GroupLength);
            if (lastIndex >= 0 && group == lastGroup) {
                entry.GroupIndex = lastIndex;
            } else {
                // The number offered is the position the group takes in `groups` if it is new, so
                // groups "A1", "B2", "a1" get 0, 1, 0 and only two are stored.
                const auto [it, added] = groupIndex.try_emplace(group, static_cast<int32_t>(lines.groups.size()));
                if (added)
                    lines.groups.emplace_back(group);
                entry.GroupIndex = it->second;
                lastGroup = group;
                lastIndex = it->second;
            }
        }
        lines.entries.push_back(entry);
    });
    return lines;
}

std::string_view RegistrationLines::Group(size_t line) const {
    const Entry& entry = entries[line];
    return std::string_view(text).substr(entry.GroupStart, entry.GroupLength);
}

std::string_view RegistrationLines::Name(size_t line) const {
    const Entry& entry = entries[line];
    return std::string_view(text).substr(entry.NameStart, entry.NameLength);
}

RegistrationRead ReadRegistrationSource(const QString& journalDir, bool freeEntry, RegistrationLines& lines,
                                        RetryPolicy policy) {
    const QString path = JoinPath(journalDir, QLatin1String(freeEntry ? ResultJournalName : ExamineeListName));
    // Shared read: workstations appending to the journal (exclusively) are waited for, readers are not; a
    // missing file is not waited for, and gives empty lists.
    const std::unique_ptr<SharedFile> file = OpenWithRetries(path, ReadShareRead, policy);
    if (!file) {
        // No handle can mean a held or a missing file; existence tells them apart. On Busy and
        // Failed, `lines` keeps what it held before.
        if (FileExists(path))
            return RegistrationRead::Busy;
        lines = RegistrationLines::FromText({}, freeEntry);
        return RegistrationRead::Read;
    }
    std::optional<std::string> content = file->ReadAll();
    if (!content)
        return RegistrationRead::Failed;
    lines = RegistrationLines::FromText(std::move(*content), freeEntry);
    return RegistrationRead::Read;
}

void LoadRegistrationLists(const RegistrationLines& source, RegistrationList& groups) {
    for (const std::string& group : source.Groups())
        groups.Add(group);
}

void FillNamesForGroup(const RegistrationLines& source, std::string_view group, RegistrationList& names) {
    if (group.empty())
        return;
    // Both sides are folded before the substring search, so "a1" picks groups "A1" and "BA12".
    const std::string wanted = FoldedCopy(group);
    // Lines whose groups are equal without regard to case match alike: decide once per distinct group.
    std::vector<char> matches(source.groups.size());
    for (size_t i = 0; i < matches.size(); ++i)
        matches[i] = FoldedCopy(source.groups[i]).find(wanted) != std::string::npos;
    const std::string_view text = source.text;
    for (const RegistrationLines::Entry& entry : source.entries) {
        // The index is tested for -1 first, since the cast would otherwise turn it into a huge
        // subscript of `matches`.
        if (entry.GroupIndex < 0 || !matches[static_cast<size_t>(entry.GroupIndex)] || entry.NameLength == 0)
            continue;
        // A name repeated over many lines is listed once, because Add refuses it after the first.
        names.Add(text.substr(entry.NameStart, entry.NameLength));
    }
}

} // namespace kavro
