#pragma once
// The freedesktop recently-used list.

#include <QString>

namespace kavro {

/// Lists the file among the user's recently used documents (the freedesktop recently-used list), to be
/// opened again by `program` (its absolute path); failures are silent.
void AddToRecentDocuments(const QString& path, const QString& program);

} // namespace kavro
