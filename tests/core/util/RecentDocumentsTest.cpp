/*
 * Exercises AddToRecentDocuments on a private copy of the desktop's list of recently used
 * documents. The fixture redirects XDG_DATA_HOME to a temporary directory, so the list lands there
 * and not in the user's own. The tests call the function with a document and a program path, then
 * read the list back, parsed for use counts or as raw bytes where the exact content matters. They
 * cover a list that is absent, filled by another program, damaged, or impossible to create.
 */
#include "util/RecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

using namespace kavro;

namespace {

// SetUp names the data directory but does not create it, so a test can leave it absent, make it,
// or put a file in its place.
class RecentDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qgetenv("XDG_DATA_HOME");
        // qgetenv gives an empty array for both an unset and an empty variable; this flag lets
        // TearDown tell them apart.
        hadValue = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    }
    void TearDown() override {
        if (hadValue)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    QString ListPath() const { return home.path() + QStringLiteral("/data/recently-used.xbel"); }

    QString MakeDocument(const QString& name) const {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    // The list stores percent-encoded addresses, in which a space is %20, so expected keys must be
    // encoded the same way.
    static QString UriOf(const QString& path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); }

    // href -> use count of this program's application entry (0 when it has none).
    std::map<QString, int> Bookmarks() const {
        QFile file(ListPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader in(&file);
        std::map<QString, int> result;
        QString current;
        while (!in.atEnd()) {
            // An application element lies inside its bookmark, so the last href seen is the one
            // its count belongs to. A parse error also ends the loop and is reported after it.
            if (in.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (in.name() == QLatin1String("bookmark")) {
                current = in.attributes().value(QLatin1String("href")).toString();
                result[current] = 0;
            } else if (in.qualifiedName() == QLatin1String("bookmark:application") &&
                       in.attributes().value(QLatin1String("name")) == QLatin1String("kavro")) {
                result[current] = in.attributes().value(QLatin1String("count")).toInt();
            }
        }
        EXPECT_FALSE(in.hasError()) << in.errorString().toStdString();
        return result;
    }

    QTemporaryDir home;
    QByteArray saved;
    bool hadValue = false;
};

} // namespace

TEST_F(RecentDocumentsTest, CreatesTheListAndCountsRepeatedUse) {
    const QString exam = MakeDocument(QStringLiteral("Алгебра 10.ukv"));
    // The name holds Cyrillic letters and a space, which tests the encoding, and the data
    // directory does not exist yet.
    AddToRecentDocuments(exam, QStringLiteral("/opt/lab/kavro"));
    EXPECT_EQ(Bookmarks(), (std::map<QString, int>{{UriOf(exam), 1}}));
    AddToRecentDocuments(exam, QStringLiteral("/opt/lab/kavro"));
    EXPECT_EQ(Bookmarks(), (std::map<QString, int>{{UriOf(exam), 2}}));
}

TEST_F(RecentDocumentsTest, KeepsWhatOtherProgramsListed) {
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/data")));
    QFile list(ListPath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <!-- written by an editor -->
  <bookmark href="file:///home/u/notes.txt" added="2024-01-01T00:00:00Z" modified="2024-01-01T00:00:00Z"
            visited="2024-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="text/plain"/>
      <bookmark:applications>
        <bookmark:application name="editor" exec="'editor %u'" modified="2024-01-01T00:00:00Z" count="7"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)");
    // Closing flushes the text, so the function reads the whole list; the same object is reopened
    // afterwards to look at the result.
    list.close();

    const QString exam = MakeDocument(QStringLiteral("exam.fkv"));
    AddToRecentDocuments(exam, QStringLiteral("/opt/lab/kavro"));
    AddToRecentDocuments(exam, QStringLiteral("/opt/lab/kavro"));
    // The editor's bookmark counts 0 because its application is not kavro, while the two calls
    // above give the exam 2.
    EXPECT_EQ(Bookmarks(), (std::map<QString, int>{{QStringLiteral("file:///home/u/notes.txt"), 0}, {UriOf(exam), 2}}));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray content = list.readAll();
    // Bookmarks() sees neither XML comments nor other programs' counts, so these are looked up in
    // the raw text.
    EXPECT_TRUE(content.contains("<!-- written by an editor -->"));
    EXPECT_TRUE(content.contains("count=\"7\""));
}

TEST_F(RecentDocumentsTest, LeavesADamagedListAlone) {
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/data")));
    QFile list(ListPath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The text breaks off inside an attribute, so it cannot be parsed as XML; the file must stay
    // the same byte for byte.
    list.write("<xbel version=\"1.0\"><bookmark href=");
    list.close();
    AddToRecentDocuments(MakeDocument(QStringLiteral("exam.fkv")), QStringLiteral("/opt/lab/kavro"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), "<xbel version=\"1.0\"><bookmark href=");
}

TEST_F(RecentDocumentsTest, FailsSilentlyWhereNoListCanBeWritten) {
    QFile blocker(home.path() + QStringLiteral("/data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data directory should be
    blocker.close();
    AddToRecentDocuments(MakeDocument(QStringLiteral("exam.fkv")), QStringLiteral("/opt/lab/kavro"));
    EXPECT_FALSE(QFile::exists(ListPath()));
}
