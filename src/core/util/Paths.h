#pragma once
// Joining paths that may be written the Windows way, and the temporary directory.

#include <QString>

namespace kavro {

/// `directory` + separator + `name`; a directory already ending in '/' or '\' gets none. A directory
/// written the Windows way (\\server\share, or backslashes only) gets a backslash, any other '/'.
QString JoinPath(const QString& directory, const QString& name);

/// The per-user temporary directory, ending in a separator.
QString GetTempDirectory();

} // namespace kavro
