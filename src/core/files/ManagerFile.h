#pragma once
// Subject-manager files (.fqm): one scrambled block of Windows-1251 lines, one subject per line, fields
// separated by "@": caption, exam path, share user, share password, subject group (two more unused).

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// Fields a manager line is split into; characters of further fields are dropped.
inline constexpr int ManagerFieldCount = 7;

/// One subject of a manager file (Windows-1251).
struct ManagerEntry {
    std::string Caption;
    std::string Path;
    std::string User;
    std::string Password; ///< for the share connection only: never shown or logged
    std::string SubjectGroup;
};

/// The subjects of a manager file with its subject groups. The share passwords are overwritten when
/// the object goes, so they do not outlive the dialog that needed them.
class ManagerFile {
public:
    ManagerFile() = default;
    explicit ManagerFile(std::vector<ManagerEntry> entries);
    ~ManagerFile();
    ManagerFile(ManagerFile&& other) noexcept;
    ManagerFile& operator=(ManagerFile&& other) noexcept;
    ManagerFile(const ManagerFile&) = delete;
    ManagerFile& operator=(const ManagerFile&) = delete;

    const std::vector<ManagerEntry>& Entries() const { return entries; }
    /// The non-empty subject groups in file order, each in the form met first (duplicates are found
    /// without regard to letter case).
    const std::vector<std::string>& SubjectGroups() const { return subjectGroups; }
    /// Indexes of the entries whose subject group is exactly `subjectGroup` (letter case included).
    std::vector<int> EntriesOf(std::string_view subjectGroup) const;

private:
    std::vector<ManagerEntry> entries;
    std::vector<std::string> subjectGroups;
};

/// Every line of the plain text as an entry: CR LF, a lone CR and a lone LF end a line, a NUL ends the
/// text, and a line end at the very end adds no empty line.
std::vector<ManagerEntry> ParseManagerText(std::string_view text);

/// Reads and unscrambles a manager file with the manager key through the shared-file layer (so a file
/// on a share works); throws EFOpenError ("Cannot open file %s") when it cannot be opened and
/// ECorruptFile when it is larger than memory holds. An empty or one-byte file has no subjects.
ManagerFile ReadManagerFile(const QString& path);

/// Overwrites the bytes of a text that held a secret, then empties it.
void WipeSecret(std::string& secret);

} // namespace kavro
