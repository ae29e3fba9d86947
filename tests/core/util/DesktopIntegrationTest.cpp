/*
 * Drives the desktop registration with real file output and reads the results back from disk. A
 * fixture points the XDG data and config variables at directories under a temporary home, so
 * registration writes there and not into the home of whoever runs the tests. Cases then look at
 * the MIME package, the desktop entry, mimeapps.list and the recent-documents list. The
 * environment and the Installed flag outlive a single case, so teardown resets them before the
 * next one starts. Cases about quoting, file systems and extensions call plain functions and need
 * no fixture.
 */
#include "util/DesktopIntegration.h"

#include "util/ProgramValues.h"
#include "util/RecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace kavro;

namespace {

// GoogleTest builds a new fixture object for each case, so a case starts with an empty home and
// shares no files or markers with the one before.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable is recorded only if it was set. A missing key in saved therefore means "was
        // unset", which teardown must tell apart from a variable set to an empty value.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            if (qEnvironmentVariableIsSet(name))
                saved[name] = qgetenv(name);
        // The two directories are not created here. Either the code under test makes them or a
        // case does so through Write.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config()));
    }
    void TearDown() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            if (saved.count(name))
                qputenv(name, saved[name]);
            else
                qunsetenv(name);
        // Teardown also runs after a failed ASSERT, so a case that sets Installed cannot switch
        // off registration for later cases.
        Program().Installed = false;
    }

    QString Data() const { return home.path() + QStringLiteral("/data"); }
    QString Config() const { return home.path() + QStringLiteral("/config"); }

    // A missing file and an empty one both read as an empty string, so cases that care about
    // absence ask QFile::exists instead.
    static QString Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Replaces the whole file and creates its parent directories first. The ASSERT needs a void
    // function and leaves only this helper; the calling case runs on.
    static void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The [Default Applications] of mimeapps.list.
    std::map<QString, QString> Defaults() const {
        // "text/plain=editor.desktop" gives the key text/plain and the value editor.desktop; the
        // value keeps any further "=". Lines under other group headers are skipped, a repeated key
        // keeps its last value, and a missing list gives an empty map.
        std::map<QString, QString> defaults;
        bool inGroup = false;
        for (const QString& line : Read(MimeAppsListPath()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('[')))
                inGroup = line == QLatin1String("[Default Applications]");
            else if (inGroup && line.contains(QLatin1Char('=')))
                defaults[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
        }
        return defaults;
    }

    QTemporaryDir home;
    std::map<std::string, QByteArray> saved;
};

// The expected names are spelled out here, so a type renamed in the program shows up as a failed
// comparison.
const QString Manager = QStringLiteral("application/x-kavro-manager");
const QString Uniform = QStringLiteral("application/x-kavro-uniform");
const QString Questions = QStringLiteral("application/x-kavro-questions");
const QString Desktop = QStringLiteral("kavro.desktop");

} // namespace

TEST_F(DesktopTest, OneRegistrationWritesThePackageTheEntryAndTheDefaults) {
    RegisterFileTypes(QStringLiteral("/opt/kavro/bin/kavro"));

    QFile package(MimePackagePath());
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&package);
    std::map<QString, QString> globs;
    std::map<QString, QString> comments;
    // Holds the type of the latest mime-type element, so that the glob and comment elements that
    // follow are filed under the type enclosing them.
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value(QLatin1String("type")).toString();
        else if (xml.name() == QLatin1String("glob"))
            globs[type] = xml.attributes().value(QLatin1String("pattern")).toString();
        else if (xml.name() == QLatin1String("comment"))
            comments[type] = xml.readElementText();
    }
    // The reader also reports its end after a parse error, so a broken document would leave the
    // loop early with some entries missing. This check separates that from a package that is well
    // formed but incomplete.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Comparing the whole map also rejects a type that should not be there.
    EXPECT_EQ(globs, (std::map<QString, QString>{{Manager, QStringLiteral("*.fqm")},
                                                 {Uniform, QStringLiteral("*.ukv")},
                                                 {Questions, QStringLiteral("*.fkv")}}));
    EXPECT_EQ(comments[Manager], QStringLiteral("File manager of questions for Kavro"));
    EXPECT_EQ(comments[Uniform], QStringLiteral("Uniform file of questions for Kavro"));
    EXPECT_EQ(comments[Questions], QStringLiteral("File of questions of Kavro"));

    const QString entry = Read(DesktopEntryPath());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n"))) << entry.toStdString();
    // The line breaks on both sides pin the complete line, so extra arguments or a prefix before
    // the key would fail.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=/opt/kavro/bin/kavro %f\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=") + Manager + QLatin1Char(';') + Uniform + QLatin1Char(';') +
                               Questions + QStringLiteral(";\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("[Desktop Action OpenKavro]\nName=OpenKavro\n")));

    EXPECT_EQ(Defaults(), (std::map<QString, QString>{{Manager, Desktop}, {Uniform, Desktop}, {Questions, Desktop}}));
}

TEST_F(DesktopTest, EachTypeIsRegisteredOnceUnlessItsMarkerIsZeroOrNoNumber) {
    // What the user or another desktop keeps in the list stays.
    Write(MimeAppsListPath(), "[Default Applications]\ntext/plain=editor.desktop\n\n[Removed Associations]\n"
                              "image/png=viewer.desktop\n");
    // First registration, on a list that already has foreign content: the program's defaults are
    // merged into the existing group and the other group stays as it was.
    RegisterFileTypes(QStringLiteral("/first/kavro"));
    EXPECT_EQ(Defaults()[QStringLiteral("text/plain")], QStringLiteral("editor.desktop"));
    EXPECT_TRUE(Read(MimeAppsListPath()).contains(QStringLiteral("[Removed Associations]\nimage/png=viewer.desktop")));

    // A moved program does not update registered types...
    Write(MimeAppsListPath(), "[Default Applications]\napplication/x-kavro-uniform=other.desktop\n");
    RegisterFileTypes(QStringLiteral("/moved/kavro"));
    EXPECT_TRUE(Read(DesktopEntryPath()).contains(QStringLiteral("Exec=/first/kavro %f")));
    EXPECT_EQ(Defaults(), (std::map<QString, QString>{{Uniform, QStringLiteral("other.desktop")}}));

    // ...but a marker of 0 or one that is no number registers its type again, and only that type.
    for (const char* marker : {"0", "yes"}) {
        {
            // The inner block ends the life of the QSettings object, which writes the marker to
            // disk before the registration reads it.
            QSettings markers(FileTypeMarkerPath(), QSettings::IniFormat);
            markers.setValue(QStringLiteral("fkv/Reg"), QLatin1String(marker));
        }
        RegisterFileTypes(QStringLiteral("/moved/kavro"));
        EXPECT_TRUE(Read(DesktopEntryPath()).contains(QStringLiteral("Exec=/moved/kavro %f"))) << marker;
        // In the second round the entry already names the moved program, so it is the returned
        // Questions default that shows the new registration. Manager stays absent and Uniform
        // keeps the foreign program, since their markers were not touched.
        EXPECT_EQ(Defaults(),
                  (std::map<QString, QString>{{Uniform, QStringLiteral("other.desktop")}, {Questions, Desktop}}))
            << marker;
        // Takes the Questions default out again, so the next marker value has to bring it back by
        // itself.
        Write(MimeAppsListPath(), "[Default Applications]\napplication/x-kavro-uniform=other.desktop\n");
    }
}

TEST_F(DesktopTest, ADesktopThatCannotBeWrittenIsLeftSilentlyAndTriedAgain) {
    // A plain file in the place of the applications directory makes creating anything below it
    // fail, whatever rights the tests run with.
    Write(Data() + QStringLiteral("/applications"), "a file where the directory should be");
    RegisterFileTypes(QStringLiteral("/opt/kavro"));
    EXPECT_FALSE(QFile::exists(FileTypeMarkerPath())) << "no marker for a registration that failed";
    ASSERT_TRUE(QFile::remove(Data() + QStringLiteral("/applications")));
    RegisterFileTypes(QStringLiteral("/opt/kavro"));
    // With the obstacle gone, the second call registers the three types in full, because the
    // failed call left nothing that marks them as done.
    EXPECT_EQ(Defaults().size(), 3u);
}

TEST(DesktopIntegrationTest, ProgramPathsAreQuotedForTheDesktopEntry) {
    // Two layers of escaping add up. Quoting puts one backslash before $, the backtick, the double
    // quote and the backslash, and the entry's own string escaping then doubles each backslash: $
    // ends up behind two, and a single backslash becomes four. A blank only brings quotes, and a
    // percent sign is doubled without quotes because %f is a field code.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/kavro", "/usr/bin/kavro %f"},
        {"/home/u/My Exams/kavro", "\"/home/u/My Exams/kavro\" %f"},
        {"/opt/a$b`c\"d/kavro", "\"/opt/a\\\\$b\\\\`c\\\\\"d/kavro\" %f"},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\" %f"},
        {"/opt/100%/kavro", "/opt/100%%/kavro %f"},
    };
    for (const auto& [program, exec] : cases)
        EXPECT_EQ(DesktopExec(QString::fromUtf8(program)), exec) << program;
}

TEST(DesktopIntegrationTest, OnlyALocalDiskThatStaysIsFixed) {
    // fuseblk counts as a disk while fuse.sshfs below does not, so a test for the prefix "fuse"
    // would not do. The empty type, where nothing is known, counts as not fixed.
    for (const char* type : {"ext4", "xfs", "btrfs", "overlay", "fuseblk"})
        EXPECT_TRUE(IsFixedFileSystem(type, false)) << type;
    EXPECT_FALSE(IsFixedFileSystem("ext4", true)) << "a removable device";
    for (const char* type : {"nfs4", "cifs", "smb3", "tmpfs", "iso9660", "squashfs", "fuse.sshfs", ""})
        EXPECT_FALSE(IsFixedFileSystem(type, false)) << type;
}

TEST(DesktopIntegrationTest, TheProgramsTypesAreKnownByExtension) {
    // The extension is compared without regard to case, and the path may be written with
    // backslashes.
    EXPECT_EQ(KavroMimeTypeOf(QStringLiteral("C:\\Exams\\a.UKV")), Uniform);
    EXPECT_EQ(KavroMimeTypeOf(QStringLiteral("/e/subjects.fqm")), Manager);
    EXPECT_EQ(KavroMimeTypeOf(QStringLiteral("/e/q.fkv")), Questions);
    EXPECT_EQ(KavroMimeTypeOf(QStringLiteral("/e/notes.txt")), QString());
}

// Adding an entry means reading the list, changing it and writing it back. Two writers that
// overlapped without excluding each other would lose an entry, and the count would fall below 4 *
// 4 = 16.
TEST_F(DesktopTest, ConcurrentWritersOfTheRecentListKeepEveryEntry) {
    constexpr int Writers = 4;
    constexpr int Each = 4;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([this, w] {
            for (int i = 0; i < Each; ++i)
                AddToRecentDocuments(home.path() + QStringLiteral("/exam-%1-%2.ukv").arg(w).arg(i),
                                     QStringLiteral("/opt/lab/kavro"));
        });
    for (std::thread& thread : threads)
        thread.join();
    QFile list(Data() + QStringLiteral("/recently-used.xbel"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&list);
    int bookmarks = 0;
    int mimeTypes = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A true comparison adds 1. name() leaves out the namespace prefix, while the MIME element
        // is matched by its qualified name, prefix included.
        bookmarks += xml.name() == QLatin1String("bookmark");
        mimeTypes += xml.qualifiedName() == QLatin1String("mime:mime-type") &&
                     xml.attributes().value(QLatin1String("type")) == Uniform;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(bookmarks, Writers * Each);
    EXPECT_EQ(mimeTypes, Writers * Each);
    // Neither temporary nor lock files may stay beside the list once the writers are done.
    EXPECT_TRUE(QDir(Data()).entryList({QStringLiteral("*.tmp"), QStringLiteral("*lock*")}, QDir::Files).isEmpty());
}

TEST_F(DesktopTest, TheEntryHasItsIconsAndCategoryAndTheDefaultsGoToTheConfigHome) {
    // A program run from its build folder has its icons beside it.
    const QString bin = home.path() + QStringLiteral("/build/bin");
    const QString program = bin + QStringLiteral("/kavro");
    // An empty file is enough, since the program is never started; its path tells the registration
    // where to look for the icons directory.
    Write(program, "");
    // The order matters below: the first name is the application's icon and is expected under
    // apps, the others under mimetypes.
    const QStringList icons = {QStringLiteral("kavro"), QStringLiteral("application-x-kavro-manager"),
                               QStringLiteral("application-x-kavro-uniform"),
                               QStringLiteral("application-x-kavro-questions")};
    for (const QString& icon : icons)
        Write(bin + QStringLiteral("/icons/") + icon + QStringLiteral(".svg"), "<svg/>");

    RegisterFileTypes(program);

    const QString entry = Read(DesktopEntryPath());
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=kavro\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nCategories=Education;\n"))) << entry.toStdString();
    EXPECT_EQ(MimeAppsListPath(), Config() + QStringLiteral("/mimeapps.list"));
    // at() throws for a missing key, so an absent default fails the case instead of being added to
    // the map as an empty string.
    EXPECT_EQ(Defaults().at(Manager), Desktop);
    EXPECT_FALSE(QFile::exists(Data() + QStringLiteral("/applications/mimeapps.list")));
    EXPECT_EQ(Read(UserIconPath(QStringLiteral("apps"), icons[0])), QStringLiteral("<svg/>"));
    for (qsizetype i = 1; i < icons.size(); ++i)
        EXPECT_TRUE(QFile::exists(UserIconPath(QStringLiteral("mimetypes"), icons[i]))) << icons[i].toStdString();
}

TEST_F(DesktopTest, AnInstalledProgramRegistersNoTypesButListsItsDocumentsWithItsOwnPath) {
    Program().Installed = true;
    const QString exam = home.path() + QStringLiteral("/exam.ukv");
    Write(exam, "x");
    RegisterDesktopIntegration(QStringLiteral("/usr/bin/kavro"), exam, exam);
    EXPECT_FALSE(QFile::exists(MimePackagePath()));
    EXPECT_FALSE(QFile::exists(DesktopEntryPath()));
    EXPECT_FALSE(QFile::exists(MimeAppsListPath()));
    const QString list = Read(Data() + QStringLiteral("/recently-used.xbel"));
    // The entry is checked only where /usr/bin/kavro lies on a fixed disk, which depends on the
    // machine running the tests.
    if (OnFixedDisk(QStringLiteral("/usr/bin/kavro"))) {
        // The search runs over the raw XML, so the apostrophes around the command appear in their
        // escaped form.
        EXPECT_TRUE(list.contains(QStringLiteral("exec=\"&apos;/usr/bin/kavro %u&apos;\""))) << list.toStdString();
    }
}

TEST_F(DesktopTest, ThePackageShipsTheSameTypesAsARegistrationWrites) {
    RegisterFileTypes(QStringLiteral("/opt/kavro/bin/kavro"));
    // The package is compared as complete text, so a difference in blanks or element order fails
    // too. KAVRO_SOURCE_DIR is a string literal joined to the path at compile time.
    EXPECT_EQ(Read(MimePackagePath()), Read(QStringLiteral(KAVRO_SOURCE_DIR "/packaging/kavro.xml")));
    // Only the MimeType line is taken from the entries, as other lines such as Exec may differ
    // between a package and a registration.
    const auto mimeTypesOf = [](const QString& entry) {
        for (const QString& line : entry.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("MimeType=")))
                return line;
        return QString();
    };
    const QString shipped = mimeTypesOf(Read(QStringLiteral(KAVRO_SOURCE_DIR "/packaging/kavro.desktop")));
    // Without this, two entries that both lack the line would compare as equal.
    EXPECT_FALSE(shipped.isEmpty());
    EXPECT_EQ(mimeTypesOf(Read(DesktopEntryPath())), shipped);
}
