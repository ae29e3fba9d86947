/*
 * Decides where a report may be written and proposes a file name when no dialog asks for one. The
 * check resolves the target's parent folder first, then compares it with the lab and documents
 * folders, and reads an existing file's first bytes last. It only inspects the disk, so the caller
 * does the writing.
 */
#include "results/ReportSaving.h"

#include "results/Journals.h"
#include "results/RtfWriter.h"
#include "texts/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kavro {

namespace {

// The folder's own canonical path, or empty when it does not exist.
QString Canonical(const QString& folder) {
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

// Both paths must be canonical already. An empty folder, which Canonical gives for a missing one,
// contains nothing: a missing lab folder is skipped, a missing documents folder refuses every
// save.
bool Within(const QString& canonicalPath, const QString& canonicalFolder) {
    if (canonicalFolder.isEmpty())
        return false;
    if (canonicalPath == canonicalFolder)
        return true;
    // The closing slash keeps /home/u/Docs2 from counting as inside /home/u/Docs.
    const QString prefix =
        canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return canonicalPath.startsWith(prefix);
}

} // namespace

QString DocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

bool LooksLikeSavedReport(std::string_view start) {
    // The first 40 bytes end before the font table, so they are the same whatever fonts a report
    // uses. A shorter or empty file does not match.
    static const std::string header = WriteRtf(StyledText()).substr(0, 40);
    return start.substr(0, header.size()) == header;
}

ReportSaveRefusal CheckReportSaveTarget(const QString& path, const ReportSavePlaces& places) {
    const QFileInfo target(QDir::cleanPath(path));
    // The target itself must not be a link: whatever it points to would be replaced.
    if (target.isSymLink() || (target.exists() && !target.isFile()))
        return ReportSaveRefusal::NotAFile;
    // The parent is resolved because the target itself may not exist yet.
    const QString folder = Canonical(target.absolutePath());
    if (folder.isEmpty())
        return ReportSaveRefusal::OutsideDocuments;
    const QString resolved = folder + QLatin1Char('/') + target.fileName();
    for (const QString& lab : places.LabFolders) {
        if (Within(resolved, Canonical(lab)))
            return ReportSaveRefusal::InLabFolder;
    }
    if (!Within(folder, Canonical(places.Documents)))
        return ReportSaveRefusal::OutsideDocuments;
    if (target.exists()) {
        QFile file(resolved);
        if (!file.open(QIODevice::ReadOnly))
            return ReportSaveRefusal::NotAReport;
        const QByteArray start = file.read(64);
        if (!LooksLikeSavedReport(std::string_view(start.constData(), static_cast<std::size_t>(start.size()))))
            return ReportSaveRefusal::NotAReport;
    }
    return ReportSaveRefusal::None;
}

QString FixedReportPath(const QString& documents, std::string_view examineeName, const QDate& date) {
    const QString name = FromCp1251(ReportNamePart(examineeName, 100));
    // The two-argument arg fills both places at once, so a "%1" within the name stays text.
    const QString base = QStringLiteral("Report %1 %2").arg(name, date.toString(Qt::ISODate)).simplified();
    QString path = QDir(documents).filePath(base + QStringLiteral(".rtf"));
    // exists() is false for a dangling link, hence the second test. The first duplicate gets " 2".
    for (int k = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++k)
        path = QDir(documents).filePath(base + QStringLiteral(" %1.rtf").arg(k));
    return path;
}

} // namespace kavro
