#pragma once
// Another subject chosen in the subject manager after a run. The share of the exam that ran stays
// connected until another subject has started: leaving the manager, or choosing a subject that cannot be
// opened, loads the current exam again, and that needs its share.

#include "exam/ExamServices.h"

#include <QString>

namespace kavro {

struct ProgramValues;

class SubjectChange {
public:
    /// Remembers the exam share `program` holds before the manager changes it.
    SubjectChange(ProgramValues& program, ShareService& shares);

    /// The chosen subject has started: the previous exam's share is released (forcibly) when the program
    /// held it, unless the new exam lies on the same share.
    void Started();
    /// The chosen subject could not start: the share connected for it is released unless the previous exam
    /// lies on it too, and the previous exam's share is the program's again.
    void NotStarted();

private:
    ProgramValues& program;
    ShareService& shares;
    QString previousShare;
    bool previousRelease;
};

} // namespace kavro
