#pragma once
// The freedesktop recently-used list.

#include <QString>

namespace kavro {

/// Lists the file among the user's recently used documents (the freedesktop recently-used list);
/// failures are silent.
void AddToRecentDocuments(const QString& path);

} // namespace kavro
