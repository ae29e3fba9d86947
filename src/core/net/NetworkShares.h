#pragma once
// Network shares for journals and exams: connecting a share with the credentials an exam or manager file
// gives, cancelling the connection, and choosing the journal directory before each use. A UNC path
// (\\server\share\dir) goes to the SMB file backend; any other path is a local one (a drive the desktop
// has mounted itself), connected when it is reachable.

#include "exam/ExamServices.h"
#include "files/ExamSettings.h"

#include <QString>
#include <optional>
#include <string>

namespace kavro {

// Windows' result codes of a failed connection.
inline constexpr int ShareLogonFailure = 1326;  ///< user or password refused
inline constexpr int ShareBadNetPath = 53;      ///< the server does not answer
inline constexpr int ShareUnexpectedError = 59; ///< anything else the network reports

/// Lets the file interface serve UNC paths through the SMB backend; the program calls it once at start.
void UseNetworkShares();

/// Checks the share of `path` with the user and password (Windows-1251; both empty: what the workstation
/// has, else an anonymous or guest session as the server allows) by listing it, and keeps them for every
/// later use of that share, refused ones too: those never give way to a guest session. 0 when connected,
/// 85 when the share was connected already, else a Windows error code. The password goes to libsmbclient
/// only.
int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password);

/// Forgets the credentials of the share of `path` and ends its idle sessions; files still open keep
/// working until closed. Local paths have nothing to cancel.
void DisconnectNetworkShare(const QString& path);

/// True while the share of `path` is connected and its server shows the directory (a local path: while
/// it is reachable).
bool NetworkShareConnected(const QString& path);

/// The directory for the journals and the password register now: the program directory, or the share
/// (connected again through `shares` when a release point cancelled it) when its result journal can be
/// written, or, without one, when files can be created in it (a test file, removed again). With the share
/// gone, or refusing its journal, the exam falls back to `programDir` for the rest of its load (FallBack),
/// or, when it forbids that, nullopt: the program must stop.
std::optional<QString> ResolveJournalDir(ExamSettings& settings, const QString& programDir, ShareService& shares);

/// As ResolveJournalDir for the journals of a run that has ended, which are written at once: a share
/// whose connection stands is taken without a question to its server. The caller asks JournalDirAnswers
/// when the writing fails.
std::optional<QString> JournalDirForRunEnd(ExamSettings& settings, const QString& programDir, ShareService& shares);

/// After a journal could not be written in `dir`: false when the directory itself does not answer (its
/// server silent or gone), so that the exam gives it up as ResolveJournalDir would have.
bool JournalDirAnswers(const QString& dir);

/// The share is given up: the program directory for the rest of the load (JournalOnShare off,
/// ShareFallenBack on), or nullopt when the exam forbids that.
std::optional<QString> FallBack(ExamSettings& settings, const QString& programDir);

} // namespace kavro
