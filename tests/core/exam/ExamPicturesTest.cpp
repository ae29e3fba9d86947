/*
 * Looks pictures up in the two places an exam can keep them. For a uniform exam the answer comes
 * from the container and no exam path is needed; for a question file there is no container, and
 * the name is tried as a path and then beside the exam file. Both ways ignore letter case. The
 * files and entries hold short marker words, so the bytes returned show which one was found.
 */
#include "exam/ExamPictures.h"

#include "files/StreamContainer.h"
#include "texts/Cp1251.h"
#include "util/WholeFileWrites.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace kavro {
namespace {

TEST(FindExamPicture, AUniformExamAnswersItsContainerEntry) {
    StreamContainer container;
    container.LoadContainer(MemoryStream(SaveContainer({{"Pic.BMP", "BM"}}, false)));
    // Blanks around the name are dropped and case is ignored, so this matches Pic.BMP. The Name
    // returned is the trimmed request, not the entry's spelling.
    const ExamPicture found = FindExamPicture(" pic.bmp\t", ExamKind::Uniform, &container, QString());
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.Bytes, "BM");
    EXPECT_EQ(found.Name, QStringLiteral("pic.bmp"));

    // A missing entry still answers, empty, so the view is cleared.
    const ExamPicture missing = FindExamPicture("other.bmp", ExamKind::Uniform, &container, QString());
    EXPECT_TRUE(missing.Found);
    EXPECT_TRUE(missing.Bytes.empty());
}

TEST(FindExamPicture, ShortNamesAndOtherKindsFindNothing) {
    StreamContainer container;
    container.LoadContainer(MemoryStream(SaveContainer({{"a.bm", "BM"}}, false)));
    // The container does have an a.bm, but four characters are too few once the blanks are gone,
    // so it is not looked up. Unlike a missing entry, this gives Found as false.
    EXPECT_FALSE(FindExamPicture("  a.bm  ", ExamKind::Uniform, &container, QString()).Found);
    EXPECT_FALSE(FindExamPicture("abcd.bmp", ExamKind::Uniform, nullptr, QString()).Found);
    EXPECT_FALSE(FindExamPicture("abcd.bmp", ExamKind::None, &container, QString()).Found);
}

class QuestionFilePictures : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, which therefore has to be declared before it. The exam file itself is
    // not created; only its directory matters to the search.
    QString examFile = dir.filePath(QStringLiteral("exam/q.fkv"));
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("exam")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pictures")));
        WriteWholeFile(dir.filePath(QStringLiteral("exam/a.bmp")), "beside");
        WriteWholeFile(dir.filePath(QStringLiteral("pictures/a.bmp")), "named");
    }
    ExamPicture Find(const QString& name) {
        return FindExamPicture(ToCp1251(name), ExamKind::QuestionFile, nullptr, examFile);
    }
};

TEST_F(QuestionFilePictures, TheNameAsAPathComesFirstThenTheFileBesideTheExam) {
    const ExamPicture named = Find(dir.filePath(QStringLiteral("pictures/a.bmp")));
    EXPECT_TRUE(named.Found);
    EXPECT_EQ(named.Bytes, "named");

    // None of these paths leads to a file, so only the last part is kept, whether a backslash, a
    // slash or a bare drive colon comes before it, and a.bmp is found beside the exam.
    for (const char* written : {"C:\\Pictures\\a.bmp", "/nowhere/a.bmp", "D:a.bmp"}) {
        const ExamPicture beside = Find(QString::fromLatin1(written));
        EXPECT_TRUE(beside.Found) << written;
        EXPECT_EQ(beside.Bytes, "beside") << written;
        EXPECT_EQ(beside.Name, dir.filePath(QStringLiteral("exam/a.bmp"))) << written;
    }
    EXPECT_FALSE(Find(QStringLiteral("C:\\Pictures\\none.bmp")).Found);
}

// Exams are written on Windows, where letter case does not tell files apart.
TEST_F(QuestionFilePictures, ANameInAnotherLetterCaseFindsTheFile) {
    WriteWholeFile(dir.filePath(QStringLiteral(u"exam/Часы.JPG")), "clock");
    // The first case must give "named" and not "beside": the search that ignores case has to be
    // tried in the written directory before falling back to the exam's own. The last one needs
    // case folding that covers Cyrillic as well as Latin letters.
    const struct {
        QString written;
        const char* bytes;
    } cases[] = {
        {dir.filePath(QStringLiteral("pictures/A.BMP")), "named"},
        {QStringLiteral("C:\\Pictures\\A.Bmp"), "beside"},
        {QStringLiteral(u"чАСЫ.jpg"), "clock"},
    };
    for (const auto& c : cases) {
        const ExamPicture found = Find(c.written);
        EXPECT_TRUE(found.Found) << c.written.toStdString();
        EXPECT_EQ(found.Bytes, c.bytes) << c.written.toStdString();
    }
}

} // namespace
} // namespace kavro
