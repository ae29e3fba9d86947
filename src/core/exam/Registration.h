#pragma once
// The registration page's lists: the groups and names offered in its two combo boxes, taken from the
// result journal (free entry) or the administrator's examinee list (list only). Built to stay linear in
// the size of the source, which can hold a million runs: each list keeps a case-blind hash set beside
// its items, and the source indexes its distinct groups once, so choosing a group costs one pass.

#include "util/FileBackends.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kavro {

/// Items without duplicates, two texts counting as one when equal without regard to letter case
/// (Latin and Cyrillic); kept in the order of adding, each as first written.
class RegistrationList {
public:
    /// Adds `text` unless it is empty or already listed; true when it was added.
    bool Add(std::string_view text);
    bool Contains(std::string_view text) const;
    void Clear();
    const std::vector<std::string>& Items() const { return items; }

private:
    struct NoCaseHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const;
    };
    struct NoCaseEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::vector<std::string> items;
    std::unordered_set<std::string, NoCaseHash, NoCaseEqual> known;
};

/// The lines of a registration source, with each line's group and name field located once.
class RegistrationLines {
public:
    /// Fields of the result journal (group 1, name 2) or of the examinee list (group 0, name 1).
    static RegistrationLines FromText(std::string text, bool resultJournal);

    size_t Count() const { return entries.size(); }
    std::string_view Group(size_t line) const;
    std::string_view Name(size_t line) const;
    /// The distinct groups (case-blind), each as its first line writes it, in file order.
    const std::vector<std::string>& Groups() const { return groups; }

private:
    friend void FillNamesForGroup(const RegistrationLines&, std::string_view, RegistrationList&);
    struct Entry {
        uint32_t GroupStart, GroupLength, NameStart, NameLength;
        int32_t GroupIndex; ///< into `groups`; -1 for an empty group
    };
    std::string text;
    std::vector<Entry> entries;
    std::vector<std::string> groups;
};

enum class RegistrationRead {
    Read,   ///< the source was read (a missing source reads as empty)
    Busy,   ///< another workstation held the source for the whole wait
    Failed, ///< the source could not be read
};

/// How long ReadRegistrationSource waits for a held source: 200 ms apart, about 10 s in all.
inline constexpr RetryPolicy RegistrationRetries{51, 200};

/// Reads the source of the lists from `journalDir`: Journal.fqj in free-entry mode (read, others may only
/// read), JSpisok.fqj in list-only mode. A missing file gives no lines.
RegistrationRead ReadRegistrationSource(const QString& journalDir, bool freeEntry, RegistrationLines& lines,
                                        RetryPolicy policy = RegistrationRetries);

/// Adds the source's non-empty groups, in file order, to `groups`.
void LoadRegistrationLists(const RegistrationLines& source, RegistrationList& groups);

/// Adds, in file order, the non-empty names of the lines whose group contains `group` (a substring,
/// without regard to letter case; an empty `group` matches nothing).
void FillNamesForGroup(const RegistrationLines& source, std::string_view group, RegistrationList& names);

} // namespace kavro
