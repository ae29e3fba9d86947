// Where the examinee may save the report: their documents folder and nowhere in the lab's directories,
// whatever path the save dialog is given.
#include "results/ReportSaving.h"

#include "results/RtfWriter.h"
#include "results/StyledText.h"
#include "texts/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// Builds the examinee's home and the lab side by side under one temporary directory, so that "..",
// links and plain paths can all lead from one into the other. The tree is made anew for each test
// and goes with `root`.
class ReportSavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(Path("home/Documents/old")));
        ASSERT_TRUE(QDir().mkpath(Path("lab/report")));
        ASSERT_TRUE(QDir().mkpath(Path("lab/inprogress")));
        Write("lab/Journal.fqj", "05/03/06@10@Ivanov@1@11@100@5@\r\n");
        Write("lab/report/1_050306 Ivanov 1.fqr", "scrambled");
        Write("home/Documents/notes.txt", "my notes");
        // A real report written by the program's own writer. The Journal.rtf below has the same
        // extension but other contents, and only the real one may be overwritten: the extension
        // alone does not decide.
        Write("home/Documents/old/report.rtf", WriteRtf(StyledText()));
        Write("home/Documents/Journal.rtf", "{\\rtf1 someone else's}");
        ASSERT_TRUE(QFile::link(Path("lab/Journal.fqj"), Path("home/Documents/link.rtf")));
        // One link leads to a file and this one to a folder, because the two are refused for
        // different reasons.
        ASSERT_TRUE(QFile::link(Path("lab"), Path("home/Documents/lablink")));
        places.Documents = Path("home/Documents");
        places.LabFolders = {Path("lab"), Path("lab/inprogress")};
    }
    QString Path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    void Write(const char* relative, const std::string& bytes) {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    QTemporaryDir root;
    ReportSavePlaces places;
};

TEST_F(ReportSavingTest, OnlyNewNamesAndOwnReportsInTheDocumentsFolderAreTaken) {
    // Folders are judged by where they really lead: lablink/Journal.fqj counts as in the lab. The
    // last name is not followed, so link.rtf is NotAFile although it points to a lab file.
    // "old/../again.rtf" stays inside the documents folder and is accepted.
    const struct {
        const char* path;
        ReportSaveRefusal expected;
    } cases[] = {
        {"home/Documents/report.rtf", ReportSaveRefusal::None},
        {"home/Documents/old/report.rtf", ReportSaveRefusal::None}, // a report saved there before
        {"home/Documents/old/../again.rtf", ReportSaveRefusal::None},
        {"lab/Journal.fqj", ReportSaveRefusal::InLabFolder},
        {"lab/report/1_050306 Ivanov 1.fqr", ReportSaveRefusal::InLabFolder},
        {"lab/report/new.rtf", ReportSaveRefusal::InLabFolder},
        {"lab/inprogress/new.rtf", ReportSaveRefusal::InLabFolder},
        {"home/Documents/../../lab/Journal.fqj", ReportSaveRefusal::InLabFolder},
        {"home/Documents/lablink/Journal.fqj", ReportSaveRefusal::InLabFolder}, // through a linked folder
        {"home/Documents/lablink/report/x.rtf", ReportSaveRefusal::InLabFolder},
        {"home/Documents/link.rtf", ReportSaveRefusal::NotAFile}, // a link to the journal
        {"home/Documents/old", ReportSaveRefusal::NotAFile},
        {"home/Documents/notes.txt", ReportSaveRefusal::NotAReport},
        {"home/Documents/Journal.rtf", ReportSaveRefusal::NotAReport},
        {"home/elsewhere.rtf", ReportSaveRefusal::OutsideDocuments},
        {"home/Documents/../elsewhere.rtf", ReportSaveRefusal::OutsideDocuments},
        {"nowhere/at/all.rtf", ReportSaveRefusal::OutsideDocuments},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckReportSaveTarget(Path(c.path), places), c.expected) << c.path;
    EXPECT_EQ(CheckReportSaveTarget(QStringLiteral("/etc/passwd"), places), ReportSaveRefusal::OutsideDocuments);
}

TEST_F(ReportSavingTest, AReportSavedWithoutADialogTakesANameOfItsOwn) {
    const QDate day(2026, 12, 22);
    const QString first = FixedReportPath(places.Documents, ToCp1251(QStringLiteral(u"И.И. Иванов")), day);
    // The dots of the initials are dropped: "И.И. Иванов" becomes "ИИ Иванов". The date is passed
    // in, so the name does not depend on the day of the test.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral(u"Report ИИ Иванов 2026-12-22.rtf"));
    EXPECT_EQ(CheckReportSaveTarget(first, places), ReportSaveRefusal::None);
    // An empty file is enough to occupy the name. The next path gets " 2" before the extension
    // instead of replacing it.
    Write("home/Documents/Report ИИ Иванов 2026-12-22.rtf", "");
    EXPECT_EQ(QFileInfo(FixedReportPath(places.Documents, ToCp1251(QStringLiteral(u"И.И. Иванов")), day)).fileName(),
              QStringLiteral(u"Report ИИ Иванов 2026-12-22 2.rtf"));
}

} // namespace
} // namespace kavro
