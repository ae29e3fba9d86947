/*
 * Makes the program known to a freedesktop.org desktop for the current user: file types, icons,
 * default application and recent documents. RegisterDesktopIntegration is the entry point and does
 * nothing unless the program lies on a fixed disk. RegisterFileTypes then writes the MIME package,
 * the desktop entry, the icons and the association list, refreshes the caches, and sets a marker
 * per extension last, so an attempt broken off by an exception is repeated at the next start. The
 * table of types feeds all of these, and the path functions keep the places in one spot. Failures
 * are swallowed in RegisterFileTypes: an examination does not depend on them.
 */
#include "util/DesktopIntegration.h"

#include "util/FileBackends.h"
#include "util/ProgramValues.h"
#include "util/RecentDocuments.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>

#include <exception>
#include <vector>

namespace kavro {

namespace {

// Both the name of the entry file and the value written to mimeapps.list; the desktop finds the
// entry by this name, so the two must agree.
const QString DesktopFileName = QStringLiteral("kavro.desktop");

// Extensions stand without a dot and are also the marker keys ("fqm/Reg"). Each MIME type also
// gives its icon's file name, so renaming one means renaming the icon.
const std::array<KavroFileType, 3> Types = {{
    {"fqm", "application/x-kavro-manager", "File manager of questions for Kavro"},
    {"ukv", "application/x-kavro-uniform", "Uniform file of questions for Kavro"},
    {"fkv", "application/x-kavro-questions", "File of questions of Kavro"},
}};

// Has to match the Icon line in DesktopEntry, by which the desktop looks the copied file up.
const QString ProgramIcon = QStringLiteral("kavro");

// The icon theme's name of a type's icon: its MIME type with '/' as '-'.
QString TypeIconName(const KavroFileType& type) {
    return QString::fromLatin1(type.MimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
}

std::string MimePackage() {
    // The table's texts go into the XML unescaped, so they must not hold "&", "<" or quotes.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const KavroFileType& type : Types) {
        xml += std::string("  <mime-type type=\"") + type.MimeType + "\">\n";
        xml += std::string("    <comment>") + type.Description + "</comment>\n";
        xml += std::string("    <glob pattern=\"*.") + type.Extension + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

std::string DesktopEntry(const QString& program) {
    // Already escaped and ending in the file placeholder; the main entry and the action use the
    // same command.
    const std::string exec = DesktopExec(program);
    std::string mimeTypes;
    for (const KavroFileType& type : Types)
        mimeTypes += std::string(type.MimeType) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kavro\n"
           "Comment=Examination client\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=kavro\n"
           "Categories=Education;\n"
           "Terminal=false\n"
           "MimeType=" +
           mimeTypes +
           "\n"
           "Actions=OpenKavro;\n"
           "\n"
           "[Desktop Action OpenKavro]\n"
           "Name=OpenKavro\n"
           "Exec=" +
           exec + "\n";
}

// Sets `key` in `group` of a desktop-style key file (mimeapps.list), keeping every other line. With
// `asList` the value is put first in the key's list instead of replacing it.
void SetKey(QStringList& lines, const QString& group, const QString& key, const QString& value, bool asList) {
    // The header must be the whole line. A missing group is added at the end, after a blank line
    // if the last line is not blank.
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    qsizetype start = lines.indexOf(header);
    if (start < 0) {
        if (!lines.isEmpty() && !lines.last().isEmpty())
            lines.append(QString());
        lines.append(header);
        start = lines.size() - 1;
    }
    // The group runs to the next header or the end of the file; a key of the same name in another
    // group is not touched.
    qsizetype end = start + 1;
    while (end < lines.size() && !lines[end].startsWith(QLatin1Char('[')))
        ++end;
    for (qsizetype i = start + 1; i < end; ++i) {
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        // Lines without "=" are passed over, and blanks around the key are ignored in the
        // comparison. The first match is changed and the search ends.
        if (equals < 0 || lines[i].left(equals).trimmed() != key)
            continue;
        if (!asList) {
            lines[i] = key + QLatin1Char('=') + value;
            return;
        }
        QStringList items = lines[i].mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Removing the value before putting it first avoids duplicates: adding "kavro.desktop" to
        // "a.desktop;kavro.desktop;" gives "kavro.desktop;a.desktop;", and doing it again changes
        // nothing.
        items.removeAll(value);
        items.prepend(value);
        lines[i] = key + QLatin1Char('=') + items.join(QLatin1Char(';')) + QLatin1Char(';');
        return;
    }
    // Before the blank lines that end the group.
    qsizetype at = end;
    while (at > start + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, key + QLatin1Char('=') + value + (asList ? QStringLiteral(";") : QString()));
}

// Throws when the directory cannot be made. Callers need a handler for std::exception: CopyIcon
// and RegisterFileTypes each have one.
void WriteText(const QString& path, const std::string& text) {
    if (!MakeDirectories(QFileInfo(path).absolutePath()))
        throw std::runtime_error("no directory");
    WriteWholeFile(path, text);
}

// Refreshes a cache of the desktop when its tool is installed; the files above work without it on
// desktops that read them directly.
void RunTool(const char* name, const QString& directory) {
    const QString tool = QStandardPaths::findExecutable(QLatin1String(name));
    if (tool.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, {directory});
    // Both waits are bounded, 5 s to start and 20 s to finish, because the caller blocks
    // meanwhile; a tool that takes longer is killed. Its exit status is not looked at.
    if (process.waitForStarted(5000) && !process.waitForFinished(20000))
        process.kill();
}

// A desktop shows a missing icon as a generic one: an icon that cannot be copied is no failure.
void CopyIcon(const QString& program, const QString& context, const QString& name) {
    const QString source = IconSourcePath(program, name);
    if (!QFileInfo::exists(source))
        return;
    // Caught here and not in RegisterFileTypes, where the exception would skip the association
    // list and the markers as well.
    try {
        WriteText(UserIconPath(context, name), ReadWholeFile(source));
    } catch (const std::exception&) {
    }
}

// Answers false whenever the device cannot be looked up, so an unknown device counts as not
// removable.
bool RemovableDevice(const QByteArray& device) {
    if (!device.startsWith("/dev/"))
        return false;
    // Resolves links first: a /dev/mapper name usually links to a node such as /dev/dm-0, and the
    // kernel lists the device under the node's name.
    const QString name = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    // The class entry is a link into the device tree. It has to be resolved for the "/.." below to
    // lead from a partition to its disk: .../sda/sda1 to .../sda.
    const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (block.isEmpty())
        return false;
    // A partition's flag lives with the disk that holds it.
    for (const QString& flag : {block + QStringLiteral("/removable"), block + QStringLiteral("/../removable")}) {
        QFile file(flag);
        // The first flag file that opens decides: a whole disk has its own, a partition falls
        // through to its disk's.
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

const std::array<KavroFileType, 3>& KavroFileTypes() {
    return Types;
}

QString KavroMimeTypeOf(const QString& path) {
    // The text after the last dot, compared without regard to case, so "A.UKV" has a type too;
    // other extensions give an empty string.
    const QString suffix = QFileInfo(ToLocalPath(path)).suffix();
    for (const KavroFileType& type : Types)
        if (suffix.compare(QLatin1String(type.Extension), Qt::CaseInsensitive) == 0)
            return QLatin1String(type.MimeType);
    return {};
}

QString DataHome() {
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// Follows the same rule as DataHome: a relative setting is ignored.
QString ConfigHome() {
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Holds one "Reg" value per extension. Deleting the file makes the next registration treat all
// types as new.
QString FileTypeMarkerPath() {
    return DataHome() + QStringLiteral("/kavro/file-types.ini");
}

// The package lies in "packages", but update-mime-database is given the "mime" directory above it.
QString MimePackagePath() {
    return DataHome() + QStringLiteral("/mime/packages/kavro.xml");
}

QString DesktopEntryPath() {
    return DataHome() + QStringLiteral("/applications/") + DesktopFileName;
}

QString MimeAppsListPath() {
    return ConfigHome() + QStringLiteral("/mimeapps.list");
}

// Icons are expected beside the executable: for /opt/k/kavro the icon "kavro" is
// /opt/k/icons/kavro.svg.
QString IconSourcePath(const QString& program, const QString& iconName) {
    return QFileInfo(program).absolutePath() + QStringLiteral("/icons/") + iconName + QStringLiteral(".svg");
}

// `context` is the icon theme's subfolder: "apps" for the program, "mimetypes" for the file types.
QString UserIconPath(const QString& context, const QString& iconName) {
    return DataHome() + QStringLiteral("/icons/hicolor/scalable/") + context + QLatin1Char('/') + iconName +
           QStringLiteral(".svg");
}

// Works in two passes whose order matters: quoting for the command line first, then the escapes of
// the key file over that result. The path /opt/a$b/k becomes "/opt/a\$b/k" in quotes, and then
// "/opt/a\\$b/k" %f in the entry.
std::string DesktopExec(const QString& program) {
    // A program path with blanks or shell characters is one quoted argument, where ", `, $ and the
    // backslash take a backslash; the key file's own escapes then double every backslash.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : program)
        quote = quote || reserved.contains(c);
    QString argument;
    for (QChar c : program) {
        // Backslashes are added only inside quotes; each of these four characters is also in
        // `reserved`, so its presence forces the quotes.
        if (quote &&
            (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            argument += QLatin1Char('\\');
        argument += c;
    }
    if (quote)
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    QString value;
    for (QChar c : argument) {
        // Also doubles the backslashes the first pass added. A percent sign is doubled because a
        // single one starts a field code such as %f.
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else
            value += c;
    }
    // Added after the escaping, so its percent sign stays single, and outside the quotes, so the
    // desktop replaces it with the file's path.
    return (value + QStringLiteral(" %f")).toStdString();
}

bool IsFixedFileSystem(const QByteArray& type, bool removableDevice) {
    static const char* const notFixed[] = {"nfs",   "nfs4",    "cifs",   "smb3",     "smbfs", "ncpfs", "afs",
                                           "9p",    "ceph",    "lustre", "gpfs",     "davfs", "coda",  "tmpfs",
                                           "ramfs", "iso9660", "udf",    "squashfs", "autofs"};
    // Every FUSE type with a subtype, such as "fuse.sshfs", is refused by its prefix; "fuseblk"
    // has no dot and passes.
    if (removableDevice || type.isEmpty() || type.startsWith("fuse."))
        return false;
    // The names are compared whole, which is why "nfs" and "nfs4" both stand in the list. A type
    // not listed counts as fixed, so a new network file system has to be added.
    for (const char* name : notFixed)
        if (type == name)
            return false;
    return true;
}

bool OnFixedDisk(const QString& path) {
    const QStorageInfo storage(path);
    // A volume that cannot be examined counts as not fixed, and nothing is registered from it.
    if (!storage.isValid() || !storage.isReady())
        return false;
    return IsFixedFileSystem(storage.fileSystemType(), RemovableDevice(storage.device()));
}

void RegisterFileTypes(const QString& program) {
    try {
        QSettings markers(FileTypeMarkerPath(), QSettings::IniFormat);
        std::vector<const KavroFileType*> pending;
        for (const KavroFileType& type : Types) {
            bool number = false;
            // A missing or non-numeric marker fails the conversion and counts as not registered,
            // as does 0; another number means done.
            const int marker =
                markers.value(QLatin1String(type.Extension) + QStringLiteral("/Reg")).toString().toInt(&number);
            if (!number || marker == 0)
                pending.push_back(&type);
        }
        // Once all types are marked, nothing is written again, so a default application the user
        // picks later is kept.
        if (pending.empty())
            return;

        // The package and the entry describe all types even when one is pending, because each file
        // is written whole.
        WriteText(MimePackagePath(), MimePackage());
        WriteText(DesktopEntryPath(), DesktopEntry(program));
        CopyIcon(program, QStringLiteral("apps"), ProgramIcon);
        for (const KavroFileType& type : Types)
            CopyIcon(program, QStringLiteral("mimetypes"), TypeIconName(type));
        const QString appsList = MimeAppsListPath();
        QStringList lines;
        // A user without the list yet starts from an empty one, and SetKey adds the groups.
        if (FileExists(appsList))
            lines = QString::fromUtf8(ReadWholeFile(appsList)).split(QLatin1Char('\n'));
        // Drops the empty items left by the final newlines, so that the file ends in exactly one
        // newline after the join below.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const KavroFileType* type : pending) {
            // The default is replaced, while the added associations keep the other programs behind
            // this one.
            SetKey(lines, QStringLiteral("Default Applications"), QLatin1String(type->MimeType), DesktopFileName,
                   false);
            SetKey(lines, QStringLiteral("Added Associations"), QLatin1String(type->MimeType), DesktopFileName, true);
        }
        WriteText(appsList, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());
        // Runs after the files are in place, since the tools build their caches from them.
        RunTool("update-mime-database", DataHome() + QStringLiteral("/mime"));
        RunTool("update-desktop-database", DataHome() + QStringLiteral("/applications"));

        // Comes last on purpose: an exception above leaves the markers unset. Set earlier, they
        // would stop the next start from trying again.
        for (const KavroFileType* type : pending)
            markers.setValue(QLatin1String(type->Extension) + QStringLiteral("/Reg"), QStringLiteral("1"));
        markers.sync();
    } catch (const std::exception&) {
        // A desktop that cannot be written keeps what it had; the next start tries again.
    }
}

void RegisterDesktopIntegration(const QString& program, const QString& startFile, const QString& examFile) {
    // Keeps a program run from a share or a removable disk from leaving entries that point to a
    // path which may be gone later.
    if (!OnFixedDisk(program))
        return;
    // An installed program skips the per-user registration, but its files still go to the recent
    // documents.
    if (!Program().Installed)
        RegisterFileTypes(program);
    AddToRecentDocuments(startFile, program);
    // The two differ when the exam was chosen through a manager file; the same path is not added
    // twice.
    if (examFile != startFile)
        AddToRecentDocuments(examFile, program);
}

} // namespace kavro
