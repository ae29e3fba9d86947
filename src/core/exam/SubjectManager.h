#pragma once
// What the subject manager dialog decides: the subjects shown for the chosen subject group, the one
// chosen subject whose check mark is the only one set, and what Start does (the exam path, the share
// connection and the program's ExamShare and ReleaseExamShare). The dialog only mirrors this state.

#include "exam/ExamServices.h"
#include "files/ManagerFile.h"
#include "util/ProgramValues.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kavro {

class SubjectManager {
public:
    /// The subjects of `file`; `managerPath` is where it was read (relative exam paths may lie beside it).
    void Load(ManagerFile file, const QString& managerPath);

    const std::vector<std::string>& SubjectGroups() const { return file.SubjectGroups(); }
    /// Index of the chosen subject group; -1 when the file has none.
    int SubjectGroup() const { return subjectGroup; }
    /// Another subject group chosen: its subjects are shown and nothing is chosen.
    void ChooseSubjectGroup(int index);

    int ShownCount() const { return static_cast<int>(shown.size()); }
    const ManagerEntry& Shown(int item) const { return file.Entries()[static_cast<size_t>(shown[item])]; }
    bool Checked(int item) const { return checked[static_cast<size_t>(item)]; }
    /// The chosen item of the shown list, -1 when none.
    int SelectedEntry() const { return selected; }
    bool StartEnabled() const { return startEnabled; }

    /// An item was selected with the mouse or the keyboard: it becomes the chosen one; Start is enabled.
    void ItemSelected(int item);
    /// The user set or cleared the mark of `item`: the first marked item becomes the chosen one, and the
    /// chosen one always keeps its mark.
    void MarkToggled(int item, bool marked);

    /// Start: nullopt while nothing is chosen. Otherwise the chosen exam path (blanks removed at both
    /// ends); an exam on a share is connected with the entry's user and password through `services`,
    /// and `program`'s ExamShare and ReleaseExamShare are set for it.
    std::optional<QString> Start(ProgramValues& program, ShareService& services);

    /// Answers whether a file exists; the shared-file layer by default.
    std::function<bool(const QString&)> Exists;

private:
    void Show();

    ManagerFile file;
    QString managerDir;
    int subjectGroup = -1;
    std::vector<int> shown;
    std::vector<bool> checked;
    int selected = -1;
    bool startEnabled = false;
};

/// True when a path written the Windows way has "\\" at its first, second or third character.
bool IsExamOnShare(const QString& path);

/// The directory part of a path (either separator), without a trailing separator; empty for a bare name.
QString DirectoryOf(const QString& path);

} // namespace kavro
