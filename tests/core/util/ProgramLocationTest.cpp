/*
 * Checks on temporary directory trees where the program keeps its data and how that directory is
 * first filled. LocateProgramDir turns an executable's folder, an option, an environment value and
 * a default lab directory into a ProgramLocation, and SeedProgramDir copies shipped files into the
 * directory such a location names. The second test builds its locations by hand, so seeding is
 * tested apart from locating.
 */
#include "util/ProgramLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// A failed open ends this helper but not the calling test. The file is closed on return, so the
// code under test finds the bytes on disk.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file reads as empty, so comparing with non-empty text also proves that the file
// exists.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramLocation, TheBuildFolderStaysAndAnInstalledProgramUsesTheLabDirectory) {
    QTemporaryDir root;
    const QString build = root.filePath(QStringLiteral("build/bin"));
    Write(build + QStringLiteral("/Language.fll"), "build");
    const QString usr = root.filePath(QStringLiteral("usr"));
    Write(usr + QStringLiteral("/share/kavro/Language.fll"), "shipped");
    QDir().mkpath(usr + QStringLiteral("/bin"));
    const QString lab = root.filePath(QStringLiteral("var/lib/kavro"));
    const QString other = root.filePath(QStringLiteral("elsewhere"));

    // The option beats the environment, which beats the layout's default. With other/x as option
    // and other as environment, the result is other/x/. The environment moves a build-folder
    // program too, yet installed stays false there.
    struct Case {
        QString exeDir, option, environment;
        QString dir;
        bool installed;
    } const cases[] = {
        {build, {}, {}, build + QLatin1Char('/'), false},
        {usr + QStringLiteral("/bin"), {}, {}, lab + QLatin1Char('/'), true},
        {usr + QStringLiteral("/bin"), {}, other, other + QLatin1Char('/'), true},
        {usr + QStringLiteral("/bin"), other + QStringLiteral("/x"), other, other + QStringLiteral("/x/"), true},
        {build, {}, other, other + QLatin1Char('/'), false},
        // Neither layout: the executable's folder, as before.
        {root.filePath(QStringLiteral("loose")), {}, {}, root.filePath(QStringLiteral("loose/")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.exeDir + QLatin1Char('|') + c.option + QLatin1Char('|') + c.environment).toStdString());
        const ProgramLocation location = LocateProgramDir(c.exeDir, c.option, c.environment, lab);
        EXPECT_EQ(location.Dir, c.dir);
        EXPECT_EQ(location.Installed, c.installed);
        // The shipped files are found from the executable's folder alone; an option or environment
        // value moves Dir but not this.
        EXPECT_EQ(location.ShippedDir,
                  c.installed ? usr + QStringLiteral("/share/kavro/") : QDir::cleanPath(c.exeDir) + QLatin1Char('/'));
    }
}

TEST(ProgramLocation, SeedingCopiesWhatIsMissingAndKeepsTheLabsOwnFiles) {
    QTemporaryDir root;
    const QString shipped = root.filePath(QStringLiteral("usr/share/kavro"));
    Write(shipped + QStringLiteral("/Language.fll"), "language");
    Write(shipped + QStringLiteral("/SetDefault/Rules.txt"), "rules");
    const QString lab = root.filePath(QStringLiteral("lab"));
    Write(lab + QStringLiteral("/SetDefault/Rules.txt"), "the lab's rules");
    const ProgramLocation location{lab + QLatin1Char('/'), shipped + QLatin1Char('/'), true};

    EXPECT_TRUE(SeedProgramDir(location).isEmpty());
    EXPECT_EQ(Read(lab + QStringLiteral("/Language.fll")), "language");
    EXPECT_EQ(Read(lab + QStringLiteral("/SetDefault/Rules.txt")), "the lab's rules");

    // A directory that cannot be made reports what it lacks.
    Write(root.filePath(QStringLiteral("file")), "x");
    // A plain file stands where the parent directory would be, so nothing can be copied and the
    // whole shipped list comes back.
    const ProgramLocation blocked{root.filePath(QStringLiteral("file/lab/")), shipped + QLatin1Char('/'), true};
    EXPECT_EQ(SeedProgramDir(blocked), ShippedProgramFiles());
}

} // namespace
} // namespace kavro
