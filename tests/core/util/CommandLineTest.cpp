#include "util/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

struct ArgumentCase {
    QStringList arguments;
    StartArguments::SourceKind source;
    QString path;
    bool noJournals;
    bool erase;
};

TEST(StartArguments, PathAndSwitchesFromTheArguments) {
    using S = StartArguments::SourceKind;
    const ArgumentCase cases[] = {
        {{}, S::SearchOrDialog, {}, false, false},
        {{QStringLiteral("/e")}, S::Path, QStringLiteral("/e"), false, false},
        {{QStringLiteral("C:\\Exams\\a.fkv")}, S::Path, QStringLiteral("C:\\Exams\\a.fkv"), false, false},
        {{QStringLiteral("C:\\Exams\\a.fkv"), QStringLiteral("/d")},
         S::Path,
         QStringLiteral("C:\\Exams\\a.fkv"),
         true,
         false},
        {{QStringLiteral("C:\\My"), QStringLiteral("exams\\physics.fkv"), QStringLiteral("/e")},
         S::Path,
         QStringLiteral("C:\\My exams\\physics.fkv"),
         false,
         true},
        {{QStringLiteral("C:\\Exams\\a.FKV"), QStringLiteral("x")},
         S::Path,
         QStringLiteral("C:\\Exams\\a.FKV"),
         false,
         false},
        {{QStringLiteral("b.ukv.a.fkv"), QStringLiteral("x")}, S::Path, QStringLiteral("b.ukv.a.fkv"), false, false},
        {{QStringLiteral("list.FQM"), QStringLiteral("/D"), QStringLiteral("/E")},
         S::Path,
         QStringLiteral("list.FQM"),
         false,
         false},
        {{QStringLiteral("notes.txt"), QStringLiteral("/e")}, S::None, {}, false, true},
        // POSIX paths carry slashes of their own: only what follows the path holds switches.
        {{QStringLiteral("/home/ann/exams/physics.ukv"), QStringLiteral("/d")},
         S::Path,
         QStringLiteral("/home/ann/exams/physics.ukv"),
         true,
         false},
        {{QStringLiteral("/data/x.fkv"), QStringLiteral("extra")},
         S::Path,
         QStringLiteral("/data/x.fkv"),
         false,
         false},
        {{QStringLiteral("/home/ann/My"), QStringLiteral("exams/de.fkv"), QStringLiteral("/e")},
         S::Path,
         QStringLiteral("/home/ann/My exams/de.fkv"),
         false,
         true},
    };
    for (const ArgumentCase& c : cases) {
        const StartArguments parsed = ParseStartArguments(c.arguments);
        SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(parsed.Source, c.source);
        EXPECT_EQ(parsed.Path, c.path);
        EXPECT_EQ(parsed.NoJournals, c.noJournals);
        EXPECT_EQ(parsed.EraseAfterUse, c.erase);
    }
}

TEST(StartArguments, ManagerTestIsCaseSensitive) {
    EXPECT_TRUE(IsManagerPath(QStringLiteral("/x/list.fqm")));
    EXPECT_FALSE(IsManagerPath(QStringLiteral("/x/list.FQM")));
    EXPECT_FALSE(IsManagerPath(QStringLiteral("/x.fqm/list")));
}

TEST(StartArguments, ExamPathFallsBackToTheBareNameInTheCurrentDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile(QStringLiteral("here.fkv")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ResolveExamPath(QStringLiteral("/no/such/dir/here.fkv")), QStringLiteral("here.fkv"));
    EXPECT_EQ(ResolveExamPath(dir.filePath(QStringLiteral("here.fkv"))), dir.filePath(QStringLiteral("here.fkv")));
    EXPECT_TRUE(ResolveExamPath(QStringLiteral("/no/such/dir/other.fkv")).isEmpty());
    EXPECT_TRUE(FirstManagerFile(dir.path()).isEmpty());
    QFile(QStringLiteral("one.fqm")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FirstManagerFile(dir.path()), QStringLiteral("one.fqm"));
    QDir::setCurrent(previous);
}

} // namespace
} // namespace kavro
