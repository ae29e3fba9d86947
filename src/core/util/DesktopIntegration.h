#pragma once
// The system's file types on a freedesktop desktop: a shared-mime-info package, a desktop entry and the
// default-application entries under the user's data directory, written once per type (a marker per type
// stops later registrations, as long as it holds a number other than 0). Nothing here shows or reports
// anything: a desktop that cannot be written to simply keeps what it had.

#include <QString>
#include <array>
#include <string>

namespace kavro {

struct KavroFileType {
    const char* Extension; ///< without the dot
    const char* MimeType;
    const char* Description; ///< shown by file managers
};

/// The three types, in the order they are registered: fqm, ukv, fkv.
const std::array<KavroFileType, 3>& KavroFileTypes();

/// The MIME type of one of the three by the path's extension (case-blind), else empty.
QString KavroMimeTypeOf(const QString& path);

/// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
QString DataHome();
/// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString ConfigHome();

/// Where the markers of the three types are kept, and the files written for the desktop.
QString FileTypeMarkerPath();
QString MimePackagePath();
QString DesktopEntryPath();
QString MimeAppsListPath();

/// The desktop entry's Exec value for `program`: quoted and escaped as desktop entries require, then %f.
std::string DesktopExec(const QString& program);

/// The registration counts only on a local disk that stays: not on a network, RAM, optical, removable
/// or transient (FUSE, squashfs) file system.
bool IsFixedFileSystem(const QByteArray& fileSystemType, bool removableDevice);
/// IsFixedFileSystem for the file system that holds `path`.
bool OnFixedDisk(const QString& path);

/// The icons' files beside a program run from its build folder: icons/<name>.svg.
QString IconSourcePath(const QString& program, const QString& iconName);
/// Where the user's copy of an icon goes: icons/hicolor/scalable/<context>/<name>.svg under DataHome().
QString UserIconPath(const QString& context, const QString& iconName);

/// Registers every type whose marker is missing, 0 or not a number, for `program` (an absolute path),
/// with the program's and the types' icons when they lie beside it.
void RegisterFileTypes(const QString& program);

/// The file-type step of the main window's start-up: on a fixed disk, the types are registered (unless
/// the package did: Program().Installed) and the start file and the exam are added to the recently-used
/// list.
void RegisterDesktopIntegration(const QString& program, const QString& startFile, const QString& examFile);

} // namespace kavro
