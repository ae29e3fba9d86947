// Questions of other tools' formats as exam text: what is carried keeps its right answer, and what is
// not is a note at its line.
#include "exam/QuestionImport.h"

#include "exam/ExamChecker.h"
#include "files/ExamKeys.h"
#include "files/TextLines.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace kavro {
namespace {

std::string Source(const char* name) {
    QFile file(QStringLiteral(KAVRO_SOURCE_DIR "/tests/data/import/") + QLatin1String(name));
    // Not fatal, since the function returns a value; a source that does not open comes back empty
    // and fails the checks of its case.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// Question text and right answer of each question, as the program reads them.
std::vector<std::pair<QString, QString>> RightAnswers(const std::string& text) {
    std::vector<std::pair<QString, QString>> found;
    const TextLines lines(text);
    // Counts up from V0 and stops at the first number without a section. A gap in the imported
    // numbering would therefore shorten the list and fail the comparison.
    for (int q = 0;; ++q) {
        TextLines section;
        if (!FindSection(lines, section, "V" + std::to_string(q)))
            return found;
        // CorNo holds the number of the right answer, which is turned into the key of its text: 2
        // reads S2.
        const int32_t right = ReadKeyInteger(section, KeyScope::Question, "CorNo");
        found.emplace_back(FromCp1251(ReadKeyString(section, KeyScope::Question, "Vopros")),
                           FromCp1251(ReadKeyString(section, KeyScope::Question, "S" + std::to_string(right))));
    }
}

// A note expected from the import: its line in the source file and a fragment of its wording, so
// that the rest of the message can change freely.
struct Expected {
    int Line;
    const char* Says;
};

TEST(QuestionImportTest, EachFormatKeepsEveryRightAnswerAndNamesWhatItLeavesOut) {
    const struct {
        const char* file;
        ImportFormat format;
        std::vector<std::pair<QString, QString>> questions;
        std::vector<Expected> notes;
    } cases[] = {
        {"physics.gift",
         ImportFormat::Gift,
         {{QStringLiteral("Какова единица плотности в СИ?"), QStringLiteral("кг/м?")},
          {QStringLiteral("Вода кипит при _____ °C на уровне моря."), QStringLiteral("100")},
          {QStringLiteral("Единица силы:"), QStringLiteral("Ньютон")},
          {QStringLiteral("Символ { и = в ответе?"), QStringLiteral("{скобка}")}},
         {{2, "category"},
          {4, "title \"Плотность\""},
          {4, "feedback"},
          {4, "U+00B3"},
          {12, "title \"Сила\""},
          {12, "formatting <b>"},
          {14, "true/false"},
          {16, "numeric"},
          {18, "several right or weighted"},
          {20, "short-answer"},
          {22, "6 answers"}}},
        {"chemistry.txt",
         ImportFormat::Aiken,
         {{QStringLiteral("Какой газ нужен для горения?"), QStringLiteral("Кислород")},
          {QStringLiteral("Формула воды?"), QStringLiteral("H2O")}},
         {{12, "6 answers"}, {21, "no ANSWER line"}}},
        {"biology.xml",
         ImportFormat::MoodleXml,
         {{QStringLiteral("Что показано на рисунке?"), QStringLiteral("Клетка")},
          {QStringLiteral("Какой орган качает кровь & лимфу? H2O"), QStringLiteral("Сердце")},
          {QStringLiteral("Какой лист зелёный?"), QString()},
          {QStringLiteral("А это что?"), QStringLiteral("Ткань")}},
         {{3, "category"}, {6, "feedback"}, {19, "formatting <sub>"}, {26, "several right"}, {34, "truefalse"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = Source(c.file);
        // The guess gets the contents alone, not the file name.
        EXPECT_EQ(GuessImportFormat(source), c.format);
        const ImportedExam exam = ImportQuestions(source, c.format);
        EXPECT_EQ(RightAnswers(exam.Text), c.questions);
        // All notes in one string, shown on failure, because a count that is off by one says
        // little by itself.
        std::string listed;
        for (const ImportNote& note : exam.Notes)
            listed += std::to_string(note.Line) + ": " + note.Text + "\n";
        // Fatal, because the loop below reads both lists by the same index.
        ASSERT_EQ(exam.Notes.size(), c.notes.size()) << listed;
        for (size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(exam.Notes[i].Line, c.notes[i].Line) << listed;
            EXPECT_NE(exam.Notes[i].Text.find(c.notes[i].Says), std::string::npos) << listed;
            EXPECT_FALSE(exam.Notes[i].TextRu.empty());
        }
        if (c.format == ImportFormat::MoodleXml) {
            // Each picture under a name of its own: two questions embed different pictures as "cell.png".
            std::vector<std::string> names;
            for (const auto& [name, bytes] : exam.Pictures)
                names.push_back(name);
            // The order is that of first use in the questions, and the second cell.png is renamed
            // to cell-2.png. The check after it makes sure the text names the pictures as they are
            // stored.
            EXPECT_EQ(names, (std::vector<std::string>{"cell.png", "green.png", "blue.png", "cell-2.png"}));
            EXPECT_NE(exam.Text.find("[V2]\r\nForm=2\r\nP1=green.png\r\nP2=blue.png\r\n"), std::string::npos);
        }
        // The exam checks clean, the pictures of the Moodle questions included.
        ExamCheckSources sources;
        // Stands in for the exam's directory: it answers from the imported pictures, by exact
        // name, and gives nullopt for a name the import did not deliver. It refers to exam, which
        // outlives the check below.
        sources.ReadPicture = [&](std::string_view name) -> std::optional<std::string> {
            for (const auto& [picture, bytes] : exam.Pictures)
                if (picture == name)
                    return bytes;
            return std::nullopt;
        };
        const std::vector<CheckMessage> messages = CheckExamText(TextLines(exam.Text), sources);
        std::string said;
        for (const CheckMessage& m : messages)
            said += std::to_string(m.Line) + ": " + FromCp1251(m.Text).toStdString() + "\n";
        EXPECT_TRUE(messages.empty()) << said;
    }
}

TEST(QuestionImportTest, ASourceThatIsNoneOfThemIsRefused) {
    // Breaks off inside the quiz element, so it is not well-formed XML.
    EXPECT_THROW(
        ImportQuestions("<?xml version=\"1.0\"?><quiz><question type=\"multichoice\">", ImportFormat::MoodleXml),
        KavroError);
    // Well-formed, but with another root element than quiz.
    EXPECT_THROW(ImportQuestions("<?xml version=\"1.0\"?><notaquiz/>", ImportFormat::MoodleXml), KavroError);
    // Plain text without a question is no error in GIFT: the import succeeds and reports 0
    // questions, so callers have to look at the count.
    EXPECT_EQ(ImportQuestions("Just a description.\n", ImportFormat::Gift).Questions, 0);
}

} // namespace
} // namespace kavro
