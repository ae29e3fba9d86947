/*
 * Decides which exam share to disconnect once a newly chosen subject has started or failed to
 * start. The constructor must run before the program's share values change, because Started and
 * NotStarted compare against the values it saved.
 */
#include "session/SubjectChange.h"

#include "net/SmbFileBackend.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"

namespace kavro {

namespace {

// Cancelling one connection of a share cancels every directory of it: the credentials are the share's.
bool OnOneShare(const QString& a, const QString& b) {
    const QString key = ShareKey(a);
    return !key.isEmpty() && key == ShareKey(b);
}

} // namespace

SubjectChange::SubjectChange(ProgramValues& values, ShareService& examShares)
    : program(values), shares(examShares), previousShare(values.ExamShare), previousRelease(values.ReleaseExamShare) {}

void SubjectChange::Started() {
    if (previousRelease && !previousShare.trimmed().isEmpty() && !OnOneShare(previousShare, program.ExamShare))
        shares.DisconnectNetworkShare(previousShare);
}

void SubjectChange::NotStarted() {
    // ExamShare still names the new subject's share here, so this comes before the old values are
    // put back.
    if (program.ReleaseExamShare && IsUncPath(program.ExamShare) && !OnOneShare(program.ExamShare, previousShare))
        shares.DisconnectNetworkShare(program.ExamShare);
    program.ExamShare = previousShare;
    program.ReleaseExamShare = previousRelease;
}

} // namespace kavro
