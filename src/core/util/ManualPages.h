#pragma once
// Manual pages in roff, written from the same option declarations that --help prints, so the two never
// disagree.

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kavro {

struct ManualPage {
    QString Name;                      ///< the program, also the page's title
    QString Summary;                   ///< the one line of NAME
    QStringList Synopsis;              ///< one line per way to start it
    QString Description;               ///< read as a section's text
    QList<QCommandLineOption> Options; ///< hidden ones are left out
    /// Further sections (title, text). Lines of a paragraph stay lines, a blank line starts a paragraph,
    /// and a line that starts with two blanks is set as written.
    std::vector<std::pair<QString, QString>> Sections;
};

/// The page for section 1, dated by nothing but `version` so the build is reproducible.
QString RenderManualPage(const ManualPage& page, const QString& version);

} // namespace kavro
