/*
 * Keeps a list of subjects with one choice in it and turns that choice into an exam path. Load and
 * ChooseSubjectGroup both go through Show, which rebuilds the list and drops the choice;
 * ItemSelected and MarkToggled then move `selected` and the marks together. Start reads the chosen
 * entry, settles the path and, for an exam on a share that is not yet reachable, asks for a
 * connection before returning.
 */
#include "exam/SubjectManager.h"

#include "files/LoadExamSettings.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/FileBackends.h"
#include "util/Paths.h"

#include <QDir>

namespace kavro {

void SubjectManager::Load(ManagerFile loaded, const QString& managerPath) {
    file = std::move(loaded);
    managerDir = DirectoryOf(managerPath);
    subjectGroup = file.SubjectGroups().empty() ? -1 : 0;
    Show();
}

void SubjectManager::ChooseSubjectGroup(int index) {
    if (index < 0 || index >= static_cast<int>(file.SubjectGroups().size()))
        return;
    subjectGroup = index;
    Show();
}

void SubjectManager::Show() {
    if (subjectGroup < 0) {
        // `shown` holds positions in file.Entries(), so without subject groups row and position
        // are the same number.
        shown.resize(file.Entries().size());
        for (size_t i = 0; i < shown.size(); ++i)
            shown[i] = static_cast<int>(i);
    } else {
        shown = file.EntriesOf(file.SubjectGroups()[static_cast<size_t>(subjectGroup)]);
    }
    checked.assign(shown.size(), false);
    selected = -1;
    startEnabled = false;
}

void SubjectManager::ItemSelected(int item) {
    if (item < 0 || item >= ShownCount())
        return;
    if (item != selected) {
        checked[static_cast<size_t>(item)] = true;
        if (selected >= 0)
            checked[static_cast<size_t>(selected)] = false;
        selected = item;
    }
    startEnabled = true;
}

void SubjectManager::MarkToggled(int item, bool marked) {
    if (item < 0 || item >= ShownCount())
        return;
    checked[static_cast<size_t>(item)] = marked;
    // With row 2 chosen, marking row 4 clears 2 and the scan finds 4. Clearing row 4 instead
    // clears 2, finds nothing, and the last step sets 2 again.
    if (item != selected) {
        if (selected >= 0)
            checked[static_cast<size_t>(selected)] = false;
        for (int i = 0; i < ShownCount(); ++i) {
            if (checked[static_cast<size_t>(i)]) {
                selected = i;
                return;
            }
        }
    }
    // The marks always show the choice: the chosen subject cannot lose its mark.
    if (selected >= 0)
        checked[static_cast<size_t>(selected)] = true;
}

std::optional<QString> SubjectManager::Start(ProgramValues& program, ShareService& services) {
    if (selected < 0)
        return std::nullopt;
    const auto exists = Exists ? Exists : [](const QString& path) { return FileExists(path); };
    const ManagerEntry& entry = Shown(selected);
    // A path that exists as written wins over one beside the manager file, and if neither exists
    // it is returned as written.
    QString path = FromCp1251(TrimBlanks(entry.Path));
    // Desktops start programs in the home directory, not beside the file: a relative exam path that
    // is not found from there is looked for beside the manager file.
    if (!IsUncPath(path) && QDir::isRelativePath(ToLocalPath(path)) && !managerDir.isEmpty() && !exists(path) &&
        exists(JoinPath(managerDir, path)))
        path = JoinPath(managerDir, path);
    program.ExamShare = DirectoryOf(path);
    if (IsExamOnShare(path)) {
        if (exists(path)) {
            program.ReleaseExamShare = true;
        } else {
            std::string user(TrimBlanks(entry.User));
            std::string password(TrimBlanks(entry.Password));
            const int answer = services.ConnectNetworkShare(program.ExamShare, user, password);
            WipeSecret(password);
            // A refused connection still counts when the exam file can be found afterwards; the
            // path is returned either way.
            program.ReleaseExamShare = ShareAccepted(answer) || exists(path);
        }
    }
    return path;
}

bool IsExamOnShare(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1String("\\\\"));
    // "\\srv\e" matches at 0, while "C:\a\\b" has its first double backslash at 4 and does not
    // count as a share.
    return at >= 0 && at <= 2;
}

QString DirectoryOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (cut < 0)
        return {};
    // A cut at 0 keeps the separator, so "/e" gives "/" and not the empty text of a bare name.
    return cut == 0 ? path.left(1) : path.left(cut);
}

} // namespace kavro
