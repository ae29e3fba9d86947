// The editor's exam document: what the program reads from a text survives loading and saving, and the
// files it writes are those kavro-pack writes.
#include "exam/ExamDocument.h"

#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/ExamSource.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// Everything the program reads from an exam text, key by key, as "section.key=value" lines.
std::vector<std::string> Meaning(const std::string& cp1251) {
    // The whole text is flattened to one ordered list, so two texts mean the same when their lists
    // are equal. Later duplicates and stray lines count just as far as the read functions let them
    // through, which leaves the rules for them in those functions and out of the test.
    const TextLines text(cp1251);
    std::vector<std::string> meaning;
    TextLines section;
    const bool hasSetup = FindSection(text, section, "Setup");
    meaning.push_back(hasSetup ? "setup" : "no setup");
    // AllZ is the number of the last question, not a count. With 2 the loop below reads V0, V1 and
    // V2; without the key the fallback of 1 makes it read V0 and V1, which the "no AllZ" case
    // relies on.
    int32_t lastQuestion = ReadInteger(section, "AllZ", 1);
    // The names come from the key table, each with its table default, so a key left out and a key
    // written with its default value give the same entry.
    for (const ExamKey& key : ExamKeys())
        if (key.Scope == KeyScope::Setup)
            meaning.push_back(std::string("Setup.") + key.Name + "=" + ReadString(section, key.Name, key.Default));
    for (const ExamKey& font : ExamKeys()) {
        if (font.Scope != KeyScope::FontSection)
            continue;
        // Presence is recorded apart from the keys: an empty [FontCEdit] and no such section must
        // not compare equal, even though neither holds a value.
        const bool present = FindSection(text, section, font.Name);
        meaning.push_back(std::string(font.Name) + (present ? " present" : " absent"));
        for (const ExamKey& key : ExamKeys())
            if (present && key.Scope == KeyScope::FontKey)
                meaning.push_back(std::string(font.Name) + "." + key.Name + "=" +
                                  ReadString(section, key.Name, key.Default));
    }
    // The bound is inclusive. Sections with a higher number stay out of the list, as in the
    // "question past AllZ" case, where AllZ=0 hides [V1].
    for (int n = 0; n <= lastQuestion; ++n) {
        // The result is not checked, unlike for the font sections: a number without a section,
        // such as V1 in the "missing question" case, still gets its entries from whatever the
        // reads then answer.
        FindSection(text, section, "V" + std::to_string(n));
        for (const ExamKey& key : ExamKeys())
            if (key.Scope == KeyScope::Question)
                meaning.push_back("V" + std::to_string(n) + "." + key.Name + "=" +
                                  ReadString(section, key.Name, key.Default));
    }
    // A language section of the exam (UniLang) and any other section are read by name.
    FindSection(text, section, "Russian");
    // Whole lines are taken here, with no key table and no defaults, so their order and spelling
    // count in the comparison too.
    for (const std::string_view line : section)
        meaning.push_back("Russian:" + std::string(line));
    return meaning;
}

std::string Reloaded(const std::string& cp1251) {
    return ExamDocument::FromText(cp1251).Text();
}

TEST(ExamDocumentTest, EveryShippedExampleKeepsItsMeaning) {
    const QString examples = QStringLiteral(KAVRO_SOURCE_DIR "/examples");
    int compared = 0;
    for (const QString& folder : QDir(examples).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& file :
             QDir(examples + QLatin1Char('/') + folder).entryInfoList({QStringLiteral("*.txt")})) {
            QFile in(file.filePath());
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            // The bytes are converted first because the document and TextLines work on
            // Windows-1251 text, whatever encoding the file on disk has.
            const std::string text = SourceToCp1251(in.readAll().toStdString());
            if (TextLines(text).FindHeader("Setup") < 0)
                continue; // the subject list
            SCOPED_TRACE(file.filePath().toStdString());
            const ExamDocument document = ExamDocument::FromText(text);
            const std::string saved = document.Text();
            EXPECT_EQ(Meaning(saved), Meaning(text));
            // Meaning() lists keys; this compares the pictures the exam asks for, as gathered by
            // the function under files/.
            EXPECT_EQ(ExamPictureNames(TextLines(saved)), ExamPictureNames(TextLines(text)));
            // Compares documents, not meanings, so a difference that Meaning() does not list can
            // still fail here.
            EXPECT_TRUE(ExamDocument::FromText(saved) == document) << "a second round trip changes the document";
            ++compared;
        }
    }
    // QDir gives an empty list for a directory that does not exist, and the loops would then pass
    // without comparing anything. This minimum makes such a run fail.
    EXPECT_GE(compared, 4);
}

// Texts where a careless writer would change what the program reads.
TEST(ExamDocumentTest, WhatTheProgramIgnoresStaysIgnored) {
    // No expected values are given: each text is compared with its own saved form. A new case
    // needs just a name for the trace and the text.
    const struct {
        const char* Case;
        std::string Text;
    } cases[] = {
        {"later duplicate key", "[Setup]\r\nAllZ=0\r\nYTime=1\r\nYTime=0\r\n[V0]\r\nCorNo=2\r\ncorno=3\r\n"},
        {"empty first value", "[Setup]\r\nAllZ=0\r\nPO5=\r\nPO5=95\r\n[V0]\r\n"},
        {"duplicate section", "[Setup]\r\nAllZ=0\r\n[V0]\r\nS1=first\r\n[v0]\r\nS1=second\r\n[Setup]\r\nAllZ=5\r\n"},
        {"blank in a key", "[Setup]\r\nAllZ = 3\r\nAllZ=0\r\n[V0]\r\n"},
        {"line ending a section", "[Setup]\r\nAllZ=0\r\n[note] x\r\nYTime=1\r\n[V0]\r\nS1=a\r\n"},
        {"missing question", "[Setup]\r\nAllZ=2\r\n[V0]\r\nS1=a\r\n[V2]\r\nS1=c\r\n"},
        {"question past AllZ", "[Setup]\r\nAllZ=0\r\n[V0]\r\nS1=a\r\n[V1]\r\nS1=never shown\r\n"},
        {"no AllZ", "[Setup]\r\nYTime=1\r\n[V0]\r\n[V1]\r\nForm=3\r\n"},
        {"preamble and language",
         "written by hand\r\n[Setup]\r\nAllZ=0\r\nUniLang=1\r\n[Russian]\r\nU_X=y\r\n[V0]\r\n"},
        {"font sections", "[Setup]\r\nAllZ=0\r\n[FontCEdit]\r\n[FontTopStr]\r\nName=DejaVu Sans\r\nSize=x\r\n"},
        {"unknown keys kept", "[Setup]\r\nAllZ=0\r\nBolNotKnw=1\r\nsome text\r\n[V0]\r\nVopro=x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string saved = Reloaded(c.Text);
        EXPECT_EQ(Meaning(saved), Meaning(c.Text)) << saved;
    }
}

TEST(ExamDocumentTest, ClearingAKeyGivesTheDefaultNotALaterDuplicate) {
    // PO5 stands twice on purpose. Removing just the first line would bring the second to light,
    // and the key would read 95 instead of being unset.
    ExamDocument document = ExamDocument::FromText("[Setup]\r\nAllZ=0\r\nPO5=70\r\nPO5=95\r\n[V0]\r\n");
    document.Setup.Set("PO5", std::nullopt);
    TextLines setup;
    FindSection(TextLines(document.Text()), setup, "Setup");
    // The fallback -1 is neither 70 nor 95, so getting it back proves that no PO5 line is left for
    // the reader.
    EXPECT_EQ(ReadInteger(setup, "PO5", -1), -1);
}

TEST(ExamDocumentTest, EditsFollowTheQuestionListAndStayOneLine) {
    // A new document already holds one question. The two added here make three, V0 to V2, which is
    // why index 2 is valid below and AllZ is written as 2 without being set.
    ExamDocument document;
    document.Questions.push_back(NewQuestion());
    document.Questions.push_back(NewQuestion());
    // A line break inside a value would split it into two lines of the file. In Vopros each break,
    // \n or \r\n alike, is expected as one "&<hr>"; in the two Setup keys below, the break and the
    // NUL each become a blank.
    document.Questions[2].Set("Vopros", "two\nlines\r\nand three");
    document.Setup.Set("TopEdit", "a\nb");
    // The length is passed because construction from the bare literal would stop at the NUL and
    // give just "x".
    document.Setup.Set("CEdit", std::string("x\0y", 3));
    const TextLines text(document.Text());
    TextLines section;
    FindSection(text, section, "Setup");
    EXPECT_EQ(ReadString(section, "AllZ", ""), "2");
    EXPECT_EQ(ReadString(section, "TopEdit", ""), "a b");
    EXPECT_EQ(ReadString(section, "CEdit", ""), "x y");
    FindSection(text, section, "V2");
    EXPECT_EQ(ReadString(section, "Vopros", ""), "two&<hr>lines&<hr>and three");
    // An unknown key name is a mistake of the calling code, hence std::logic_error and not the
    // KavroError that refused files give.
    EXPECT_THROW(document.Setup.Set("NoSuchKey", "1"), std::logic_error);
}

TEST(ExamDocumentTest, LinesTellWhichFieldTheyHold) {
    ExamDocument document = ExamDocument::FromText(
        "[Setup]\r\nAllZ=1\r\nIP1=lab\r\n[FontTopStr]\r\nSize=12\r\n[V0]\r\n[V1]\r\nCorNo=9\r\n[Other]\r\nx=1\r\n");
    std::vector<DocumentLine> lines;
    // Text() fills the vector while it writes, one entry for each line of the result, so lines[i]
    // describes text[i].
    const TextLines text(document.Text(&lines));
    // Must be an ASSERT: the lookup below uses an index into the text as an index into the vector.
    ASSERT_EQ(static_cast<int>(lines.size()), text.Count());
    // Finds the first line with exactly this text, so a line asked for should occur once in the
    // sample. ADD_FAILURE serves because a fatal assertion cannot be used in a function that
    // returns a value; the empty DocumentLine lets the other checks go on.
    const auto at = [&](const std::string& line) {
        for (int i = 0; i < text.Count(); ++i)
            if (text[i] == line)
                return lines[static_cast<size_t>(i)];
        ADD_FAILURE() << line;
        return DocumentLine{};
    };
    EXPECT_EQ(at("IP1=lab").Where, DocumentLine::Place::Setup);
    EXPECT_EQ(at("IP1=lab").Key, "IP1");
    // A font key is reported together with its section, since Size alone would not tell which font
    // is meant.
    EXPECT_EQ(at("Size=12").Key, "FontTopStr.Size");
    EXPECT_EQ(at("CorNo=9").Where, DocumentLine::Place::Question);
    // The number is that of the section name: 1 for [V1], which is also its index in Questions.
    EXPECT_EQ(at("CorNo=9").Question, 1);
    EXPECT_EQ(at("CorNo=9").Key, "CorNo");
    EXPECT_EQ(at("x=1").Where, DocumentLine::Place::Other);
}

class ExamDocumentFilesTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each starts with an empty directory,
    // removed with its files when the object goes.
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    static void Write(const QString& path, const std::string& bytes) {
        QFile file(path);
        // The fatal assertion leaves just this helper; the calling test goes on. The QFile
        // destructor closes the file, so the bytes are there for the next reader.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static std::string Read(const QString& path) {
        QFile file(path);
        // EXPECT and not ASSERT, because the function returns a value. If the file does not open,
        // the result is an empty string and the caller's comparison fails as well.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll().toStdString();
    }
    static ExamDocument WithPictures() {
        ExamDocument document = ExamDocument::FromText(test::Cp1251Text(
            "[Setup]\nAllZ=1\nPathGraph=C:\\exams\\Title.jpg\nTopEdit=Тема\n[V0]\nForm=2\nP1=a.png\nP2=b.gif\n"
            "[V1]\nS1=x\n"));
        // Spelled in another case than PathGraph in the text, yet it has to serve that name. The
        // pictures are also set in another order than the text names them, and stray.png is named
        // nowhere, so the tests can see that the text decides what is saved.
        document.SetPicture("c:\\EXAMS\\title.JPG", "jpeg bytes");
        document.SetPicture("b.gif", "gif bytes");
        document.SetPicture("a.png", "png bytes");
        document.SetPicture("stray.png", "named by nothing");
        return document;
    }
};

// Same random generator, same bytes: what the editor writes is what kavro-pack writes from the text.
TEST_F(ExamDocumentFilesTest, FilesAreThoseKavroPackWrites) {
    const ExamDocument document = WithPictures();
    const std::string text = document.Text();
    // The two generators start from the same seed and have to stay in step. Each packing on one
    // side must be matched by one on the other in the same order: the scrambled comparison below
    // starts from the state the Uniform one left behind.
    Random editor(11);
    Random pack(11);
    // In the order in which the text names them, with the text's spelling (Title.jpg, not
    // title.JPG) and without stray.png.
    const std::vector<std::pair<std::string, std::string>> pictures{
        {"C:\\exams\\Title.jpg", "jpeg bytes"}, {"a.png", "png bytes"}, {"b.gif", "gif bytes"}};
    EXPECT_EQ(ExamFileBytes(document, ExamFileFormat::Uniform, TextEncoding::Utf8, editor),
              BuildUniformExam(text, pictures, true, pack));

    MemoryStream scrambled;
    ScrambleStream(MemoryStream(text), scrambled, ExamFileKey(), pack);
    EXPECT_EQ(ExamFileBytes(document, ExamFileFormat::QuestionFile, TextEncoding::Utf8, editor), scrambled.Data());
    EXPECT_EQ(ExamFileBytes(document, ExamFileFormat::Text, TextEncoding::Cp1251, editor), text);
    EXPECT_EQ(ExamFileBytes(document, ExamFileFormat::Text, TextEncoding::Utf8, editor), Cp1251ToUtf8(text));
}

TEST_F(ExamDocumentFilesTest, EachFormLoadsBackWithItsPictures) {
    const ExamDocument document = WithPictures();
    for (const char* name : {"exam.ukv", "exam.fkv", "exam.txt"}) {
        SCOPED_TRACE(name);
        // A directory for each form, so that picture files saved beside one exam cannot satisfy
        // the loading of the next.
        QTemporaryDir target;
        const QString path = target.filePath(QLatin1String(name));
        SaveExamDocument(document, path, ExamFileFormatOf(path), TextEncoding::Utf8);
        const LoadedDocument loaded = LoadExamDocument(path);
        EXPECT_EQ(loaded.Format, ExamFileFormatOf(path));
        EXPECT_EQ(loaded.Document.Text(), document.Text());
        EXPECT_TRUE(loaded.MissingPictures.empty());
        EXPECT_EQ(loaded.Document.NamedPictures(), document.NamedPictures());
        EXPECT_EQ(loaded.Document.Picture("stray.png"), nullptr) << "a picture nothing names is not saved";
        // Outside the Uniform form the pictures are files beside the exam. C:\exams\Title.jpg
        // becomes Title.jpg: the last part of the name, in the spelling of the text.
        if (ExamFileFormatOf(path) != ExamFileFormat::Uniform) {
            EXPECT_EQ(Read(target.filePath(QStringLiteral("Title.jpg"))), "jpeg bytes");
        }
    }
}

TEST_F(ExamDocumentFilesTest, TextKeepsItsEncodingAndPicturesAreFoundInAnyCase) {
    Write(Path("old.txt"),
          test::Cp1251Text("[Setup]\nAllZ=0\nTopEdit=Тема\n[V0]\nForm=2\nP1=Circle.BMP\nP2=gone.png\n"));
    Write(Path("circle.bmp"), "bitmap");
    const LoadedDocument loaded = LoadExamDocument(Path("old.txt"));
    EXPECT_EQ(loaded.Encoding, TextEncoding::Cp1251);
    // Fatal, because the next line dereferences the pointer for the same picture under another
    // spelling.
    ASSERT_NE(loaded.Document.Picture("Circle.BMP"), nullptr);
    EXPECT_EQ(*loaded.Document.Picture("circle.bmp"), "bitmap");
    EXPECT_EQ(loaded.MissingPictures, std::vector<std::string>{"gone.png"});

    // The same kind of text, but as the UTF-8 bytes of the literal; the encoding has to be told
    // from the contents, as nothing else differs.
    Write(Path("new.txt"), "[Setup]\nAllZ=0\nTopEdit=Тема\n");
    EXPECT_EQ(LoadExamDocument(Path("new.txt")).Encoding, TextEncoding::Utf8);
    // Valid UTF-8 with a byte order mark, but the snowman has no place in Windows-1251. Loading
    // must refuse it rather than lose the character.
    Write(Path("bad.txt"), "\xEF\xBB\xBF[Setup]\nTopEdit=☃\n");
    EXPECT_THROW(LoadExamDocument(Path("bad.txt")), KavroError);
}

// Saving after one change changes one line: the order, spelling and unknown keys of the file stay.
TEST_F(ExamDocumentFilesTest, OneChangeIsOneLine) {
    // Irregular on purpose: lower-case cedit and vopros, a key of the file's own, S2 before S1, an
    // empty value and blank lines. A writer that put keys in a fixed order or spelling would
    // change several lines.
    const std::string text =
        test::Cp1251Text("[Setup]\r\ncedit=Физика\r\nAllZ=1\r\nOurOwnNote=keep me\r\nSpisok=0\r\n"
                         "TopEdit=\r\n\r\n[V0]\r\nVopros=Плотность?\r\nAllW=2\r\nCorNo=1\r\n"
                         "S1=1000 кг/м^3\r\nS2=1 кг\r\nb1=1\r\nB2=1\r\n\r\n[V1]\r\nvopros=Масса?\r\n"
                         "S2=кг\r\nS1=г\r\nCorNo=2\r\nAllW=2\r\n");
    Random packing(7);
    Write(Path("packed.ukv"), BuildUniformExam(text, {}, true, packing));
    LoadedDocument loaded = LoadExamDocument(Path("packed.ukv"));
    loaded.Document.Questions[1].Set("S1", test::Cp1251Text("грамм"));
    SaveExamDocument(loaded.Document, Path("packed.ukv"), ExamFileFormat::Uniform, loaded.Encoding);

    StreamContainer container;
    // The saved file is unpacked without ExamDocument, so the comparison sees the text as stored
    // and not as a second load would arrange it.
    LoadUniformExam(Read(Path("packed.ukv")), ExamFileKey(), container);
    const TextLines before(text);
    const TextLines after(UniformExamText(container));
    // Fatal, because the loop below reads both texts by the same index.
    ASSERT_EQ(after.Count(), before.Count()) << after.Text();
    std::vector<std::string> changed;
    for (int i = 0; i < before.Count(); ++i)
        if (before[i] != after[i])
            changed.emplace_back(after[i]);
    EXPECT_EQ(changed, std::vector<std::string>{test::Cp1251Text("S1=грамм")}) << after.Text();

    // A key set anew goes to the end of its section, before the blank line that ends it.
    loaded.Document.Questions[0].Set("AT", "30");
    const TextLines added(loaded.Document.Text());
    EXPECT_EQ(added[15], "AT=30");
    EXPECT_EQ(added[16], "");
}

// A picture named by its absolute path is found there, and saving copies it beside the exam.
TEST_F(ExamDocumentFilesTest, APictureAtItsAbsolutePathIsCopiedBesideTheExam) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pictures")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("exam")));
    Write(Path("pictures/Sun.png"), "png bytes");
    const std::string absolute = ToCp1251(Path("pictures/Sun.png"));
    Write(Path("exam/exam.txt"), "[Setup]\nAllZ=0\n[V0]\nForm=2\nP1=" + absolute + "\n");
    const LoadedDocument loaded = LoadExamDocument(Path("exam/exam.txt"));
    EXPECT_TRUE(loaded.MissingPictures.empty());
    ASSERT_NE(loaded.Document.Picture(absolute), nullptr);
    SaveExamDocument(loaded.Document, Path("exam/exam.txt"), ExamFileFormat::Text, loaded.Encoding);
    // The copy goes by the last part of the path, Sun.png, into the directory of the exam file.
    EXPECT_EQ(Read(Path("exam/Sun.png")), "png bytes");
}

// A text in an encoding the program cannot read is read whole or refused, never taken for an empty exam.
TEST_F(ExamDocumentFilesTest, NoTextIsTakenForAnEmptyExam) {
    const QString source = QStringLiteral("[Setup]\nAllZ=1\nTopEdit=Тема\n[V0]\nVopros=Масса\n[V1]\nVopros=Сила\n");
    // The byte order mark FF FE announces little-endian UTF-16, so the loop appends the low byte
    // first: the letter Т, U+0422, becomes 22 04.
    std::string utf16 = "\xFF\xFE";
    for (QChar c : source)
        utf16 += std::string{static_cast<char>(c.unicode() & 0xFF), static_cast<char>(c.unicode() >> 8)};
    Write(Path("unicode.txt"), utf16);
    const LoadedDocument loaded = LoadExamDocument(Path("unicode.txt"));
    EXPECT_TRUE(loaded.ReadAsUtf16);
    ASSERT_EQ(loaded.Document.Questions.size(), 2u);
    EXPECT_EQ(loaded.Document.Questions[1].Value("Vopros"), test::Cp1251Text("Сила"));
    // Saved as UTF-8: the program reads no UTF-16.
    SaveExamDocument(loaded.Document, Path("unicode.txt"), ExamFileFormat::Text, loaded.Encoding);
    EXPECT_EQ(LoadExamDocument(Path("unicode.txt")).Document, loaded.Document);
    // rfind with position 0 tests for a prefix. The file must start right at [Setup], so no byte
    // order mark was added, and its \n line ends were kept.
    EXPECT_EQ(Read(Path("unicode.txt")).rfind("[Setup]\n", 0), 0u);

    Write(Path("bom.txt"), "\xEF\xBB\xBF[Setup]\nTopEdit=Тема\n");
    const LoadedDocument withBom = LoadExamDocument(Path("bom.txt"));
    SaveExamDocument(withBom.Document, Path("bom.txt"), ExamFileFormat::Text, withBom.Encoding);
    // The reverse of the case above: a mark the file had when loaded is written again.
    EXPECT_EQ(Read(Path("bom.txt")).rfind("\xEF\xBB\xBF[Setup]\n", 0), 0u);

    // The second text has a proper header but NUL bytes after it. Its length is given since the
    // literal would otherwise end at the first NUL. In the check, the comma operator writes the
    // file before the path is passed to the loader.
    for (const std::string& refused : {std::string("no section at all\n"), std::string("[Setup]\n\0\0\0\rIHDR", 15)})
        EXPECT_THROW(LoadExamDocument((Write(Path("refused.txt"), refused), Path("refused.txt"))), KavroError)
            << refused;
}

// Picture names come from the exam: none of them may lead a write out of the exam's directory.
TEST_F(ExamDocumentFilesTest, PictureNamesStayInTheExamsDirectory) {
    ExamDocument document = ExamDocument::FromText("[Setup]\r\nAllZ=0\r\n[V0]\r\nForm=2\r\nP1=..\\..\\up.png\r\n");
    document.SetPicture("..\\..\\up.png", "png");
    QDir(dir.path()).mkpath(QStringLiteral("exam"));
    SaveExamDocument(document, Path("exam/exam.txt"), ExamFileFormat::Text, TextEncoding::Utf8);
    // The directories in the name are dropped and its last part is used, inside exam/.
    EXPECT_EQ(Read(Path("exam/up.png")), "png");
    EXPECT_FALSE(QFileInfo::exists(Path("up.png")));

    // Here the last part is "..", which names a directory, so no file name is left and saving must
    // throw.
    document.Questions[0].Set("P2", "C:\\pics\\..");
    document.SetPicture("C:\\pics\\..", "dots");
    EXPECT_THROW(SaveExamDocument(document, Path("exam/exam.fkv"), ExamFileFormat::QuestionFile, TextEncoding::Utf8),
                 KavroError);
    // The refused save had another target, exam.fkv; the exam.txt saved before it still loads with
    // its picture.
    EXPECT_EQ(LoadExamDocument(Path("exam/exam.txt")).MissingPictures.size(), 0u);
}

TEST_F(ExamDocumentFilesTest, ATeachersOtherFileIsNeverReplaced) {
    ExamDocument document = WithPictures();
    // The same name as a picture of the exam but other contents, so writing the exam's picture
    // would destroy this file.
    Write(Path("a.png"), "the teacher's own a.png");
    EXPECT_THROW(SaveExamDocument(document, Path("exam.fkv"), ExamFileFormat::QuestionFile, TextEncoding::Utf8),
                 KavroError);
    // The refusal must also leave no exam file behind, which would otherwise stand beside a
    // picture that is not its own.
    EXPECT_FALSE(QFileInfo::exists(Path("exam.fkv")));
    EXPECT_EQ(Read(Path("a.png")), "the teacher's own a.png");
}

TEST(ExamDocumentTest, NewPicturesGetNamesOfTheirOwn) {
    ExamDocument document;
    EXPECT_EQ(document.FreePictureName("/home/t/cat.png"), "cat.png");
    document.SetPicture("CAT.png", "x");
    EXPECT_EQ(document.FreePictureName("C:\\pics\\cat.png"), "cat-2.png");
    document.SetPicture("cat-2.png", "y");
    EXPECT_EQ(document.FreePictureName("cat.png"), "cat-3.png");
}

} // namespace
} // namespace kavro
