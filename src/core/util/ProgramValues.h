#pragma once
// The handful of values the whole program shares, set at start-up and changed by the subject
// manager and the new-run dialog.

#include <QString>

namespace kavro {

struct ProgramValues {
    QString ProgramDir;           ///< the program directory (util/ProgramLocation), with a trailing separator
    bool Installed = false;       ///< installed by the package, which registered the file types already
    QString StartFilePath;        ///< the file named at start-up
    bool NoJournalSwitch = false; ///< "/d": no journals for the whole run
    bool EraseAfterUse = false;   ///< "/e": delete the exam after the window closed
    bool ManagerUsed = false;     ///< the exam came from the subject manager
    bool KeepExaminee = false;    ///< a new run keeps group, name and password
    QString ExamShare;            ///< network directory of an exam chosen in the subject manager
    bool ReleaseExamShare = true; ///< cancel the ExamShare connection when the window closes
};

/// The program's one set of values.
ProgramValues& Program();

} // namespace kavro
