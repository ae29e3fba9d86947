// The checker on one sound exam broken in one place at a time, and on the shipped examples.
#include "exam/ExamChecker.h"

#include "texts/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

namespace kavro {
namespace {

// The fault table replaces the first occurrence of a piece of this text, so its wording and order
// matter: "Vopros=Q" must point into [V0] and "Vopros=P" into [V1]. Many faults use "Spisok=0" as
// the place to insert a line into [Setup]. It must give no message at all, or the faults could not
// be told from its own.
const std::string SoundExam = "[Setup]\nAllZ=1\nSpisok=0\nYTime=1\n"
                              "[V0]\nVopros=Q\nAllW=3\nCorNo=2\nB3=1\nS1=a\nS2=b\nS3=c\nAT=10\n"
                              "[V1]\nForm=2\nVopros=P\nS1=x\nS2=y\nP1=one.bmp\nP2=two.bmp\n";

// Decodes exactly the bytes "ok": enough to tell a picture that decodes from one that does not.
class FakeDecoder : public PictureDecodeCheck {
public:
    bool Decodes(const std::string& bytes, std::string_view) const override { return bytes == "ok"; }
};

// Runs both steps as one: the UTF-8 source is converted first, then the exam is checked, and the
// messages of both come back in one list. When the conversion yields no text, only its own
// messages are returned.
std::vector<CheckMessage> Check(const std::string& utf8, bool russian = false) {
    // The names are written in the folded form that the lookup below uses. A name not listed
    // counts as absent, while bad.bmp is found but holds bytes the decoder refuses, which keeps
    // the two picture faults apart.
    static const std::map<std::string, std::string> pictures{
        {"one.bmp", "ok"}, {"two.bmp", "ok"}, {"bad.bmp", "damaged"}};
    static const FakeDecoder decoder;
    ExamCheckSources sources;
    sources.Decoder = &decoder;
    // A fixed day keeps the expiry cases independent of the clock: 21/12/26 has passed, and
    // 22/12/26 is the last day allowed.
    sources.Today = QDate(2026, 12, 22);
    sources.Russian = russian;
    sources.ReadPicture = [](std::string_view name) -> std::optional<std::string> {
        const auto found = pictures.find(FoldedCopy(name));
        if (found == pictures.end())
            return std::nullopt;
        return found->second;
    };
    std::vector<CheckMessage> messages;
    const std::optional<std::string> text = SourceTextForCheck(utf8, messages, russian);
    if (!text)
        return messages;
    for (CheckMessage& m : CheckExamText(TextLines(*text), sources))
        messages.push_back(std::move(m));
    return messages;
}

// Converts the Windows-1251 message texts to UTF-8, so that a failing test prints them readably.
// No messages give an empty string.
std::string Listing(const std::vector<CheckMessage>& messages) {
    std::string out;
    for (const CheckMessage& m : messages)
        out +=
            std::to_string(m.Line) + (m.Error ? ": error: " : ": warning: ") + FromCp1251(m.Text).toStdString() + "\n";
    return out;
}

int LineStarting(const std::string& text, const std::string& start) {
    int line = 1;
    for (size_t at = 0; at < text.size(); ++line) {
        if (text.compare(at, start.size(), start) == 0)
            return line;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return -1;
}

TEST(ExamCheckerTest, TheSoundExamHasNothingToSay) {
    EXPECT_EQ(Listing(Check(SoundExam)), "");
}

// One change to the sound exam and the message it must cause. Exactly one spot is changed, the
// first place where Find occurs.
struct Fault {
    const char* Name;
    const char* Find;    ///< text of the sound exam to replace
    const char* Replace; ///< what it becomes
    bool Error;          ///< false: a warning
    const char* Says;    ///< part of the message
    const char* AtLine;  ///< the message's line starts with this
};

// Each entry of the table becomes a test of its own, so one failing fault does not hide the
// others.
class ExamFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(ExamFaultTest, IsReportedAtItsLine) {
    const Fault& f = GetParam();
    std::string text = SoundExam;
    const size_t at = text.find(f.Find);
    // Stops here when the sound exam no longer contains the text, since the replacement needs a
    // valid position.
    ASSERT_NE(at, std::string::npos) << f.Find;
    text.replace(at, std::strlen(f.Find), f.Replace);
    const std::vector<CheckMessage> messages = Check(text);
    // For a warning this demands that there is no error at all. For an error, further messages
    // beside the expected one are allowed.
    EXPECT_EQ(HasErrors(messages), f.Error) << Listing(messages);
    // Looked up in the changed text, so inserted or removed lines are already counted.
    const int line = LineStarting(text, f.AtLine);
    ASSERT_GT(line, 0) << f.AtLine;
    // Severity, line and wording must agree in one and the same message; matches spread over
    // several do not count.
    const bool found = std::any_of(messages.begin(), messages.end(), [&](const CheckMessage& m) {
        return m.Error == f.Error && m.Line == line &&
               FromCp1251(m.Text).toStdString().find(f.Says) != std::string::npos;
    });
    EXPECT_TRUE(found) << "expected at line " << line << ": " << f.Says << "\n" << Listing(messages);

    // The Russian interface gets the same messages, each in Russian.
    const std::vector<CheckMessage> inRussian = Check(text, true);
    // Equal counts are needed before the lists are compared index by index; the order must be the
    // same in both languages.
    ASSERT_EQ(inRussian.size(), messages.size()) << Listing(inRussian);
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(inRussian[i].Line, messages[i].Line);
        EXPECT_EQ(inRussian[i].Error, messages[i].Error);
        const QString russian = FromCp1251(inRussian[i].Text);
        // One Cyrillic letter is enough, since key names and values stay in Latin letters within a
        // Russian message.
        EXPECT_TRUE(std::any_of(russian.begin(), russian.end(), [](QChar c) {
            return c.script() == QChar::Script_Cyrillic;
        })) << russian.toStdString();
    }
}

// Where a fault removes a line, the message is expected at the section's header: a missing Spisok
// at [Setup], a missing S1 at [V0]. Neighbouring entries show where severity turns: a repeated key
// with the same value is a warning, one with a different value an error.
const Fault Faults[] = {
    {"QuestionsMissing", "AllZ=1", "AllZ=3", true, "[V2]..[V3] are missing", "AllZ=3"},
    {"QuestionBeyondAllZ", "AllZ=1", "AllZ=0", true, "[V1] lies beyond AllZ=0", "[V1]"},
    {"CorNoOutsideTheAnswers", "CorNo=2", "CorNo=9", true, "CorNo=9 names no answer among the 3", "CorNo=9"},
    {"RightAnswerHidden", "B3=1", "B3=1\nB2=0", true, "it holds the right answer", "B2=0"},
    {"UnknownForm", "Vopros=Q", "Vopros=Q\nForm=7", true, "Form=7 lies outside 0..3", "Form=7"},
    {"TooManyAnswersForPictures", "Vopros=P", "Vopros=P\nAllW=5", true, "AllW=5: this layout has 1..4", "AllW=5"},
    {"MisspelledKey", "Spisok=0", "Spisok=0\nBolNotKnw=1", true, "did you mean BolNotKnow?", "BolNotKnw"},
    {"UnknownKey", "Spisok=0", "Spisok=0\nColour=3", true, "unknown key \"Colour\"", "Colour"},
    {"BlanksAroundTheEquals", "AllZ=1", "AllZ = 1", true, "has blanks around it", "AllZ = 1"},
    {"IntegerOfTheWrongType", "AllW=3", "AllW=three", true, "AllW=three is not an integer", "AllW=three"},
    {"TrailingBlankSpoilsAnInteger", "AT=10", "AT=10 ", true, "is not an integer", "AT=10 "},
    {"FlagOfTheWrongType", "YTime=1", "YTime=yes", true, "YTime=yes is not a flag", "YTime=yes"},
    {"FontWithAWord", "Spisok=0", "Spisok=0\nFontQuestion=DejaVu Sans,bold", true, "the exam stops loading", "FontQ"},
    {"DuplicateKeyDiffers", "CorNo=2", "CorNo=2\nCorNo=3", true, "only the first counts", "CorNo=3"},
    {"DuplicateKeySame", "CorNo=2", "CorNo=2\nCorNo=2", false, "only the first counts", "CorNo=2\nB3"},
    {"DuplicateSection", "[V1]", "[V0]\nVopros=again\n[V1]", true, "section [V0] appears again", "[V0]\nVopros=again"},
    {"ThresholdsOutOfOrder", "Spisok=0", "Spisok=0\nPO5=50\nPO4=70", true, "grade 4 can never be given", "PO5"},
    {"ServerByHostName", "Spisok=0", "Spisok=0\nInfIP1=1\nIP1=lab-server", true, "not a dotted IPv4", "IP1"},
    {"ServerWithoutAddress", "Spisok=0", "Spisok=0\nInfIP2=1", true, "IP2 is empty", "InfIP2"},
    {"PictureAbsent", "P2=two.bmp", "P2=gone.bmp", true, "gone.bmp: the picture is not found", "P2="},
    {"PictureUndecodable", "P2=two.bmp", "P2=bad.bmp", true, "cannot be decoded", "P2="},
    {"PictureOfNoFormat", "P2=two.bmp", "P2=two.tif", true, "not a picture format", "P2="},
    {"TitlePictureAbsent", "Spisok=0", "Spisok=0\nPathGraph=title.jpg", true, "PathGraph=title.jpg", "PathGraph"},
    {"NotWindows1251", "Vopros=Q", "Vopros=Q ☃", true, "outside Windows-1251 (U+2603)", "Vopros=Q"},
    {"TimeLimitNeverEnforced", "YTime=1", "YTime=0", false, "AT=10 is never enforced", "AT=10"},
    {"ListOnlyRegistration", "Spisok=0", "Spisok=1", false, "JSpisok.fqj", "Spisok=1"},
    {"ListOnlyByDefault", "Spisok=0\n", "", false, "the default when missing", "[Setup]"},
    {"ExpiryUnreadable", "Spisok=0", "Spisok=0\nTrueLimDate=1\nLimDate=31/13/26", true, "cannot be read", "LimDate"},
    {"ExpiryPassed", "Spisok=0", "Spisok=0\nTrueLimDate=1\nLimDate=21/12/26", true, "has passed", "LimDate"},
    {"ShareWithoutPath", "Spisok=0", "Spisok=0\nDbNet=1", true, "PathDbNet names no directory", "DbNet"},
    {"DontKnowRuleShadowed", "Spisok=0", "Spisok=0\nBolNotKnow=1\nRNotKnow2=1", false, "while RNotKnow1=1",
     "RNotKnow2"},
    {"NoSetup", "[Setup]", "[Setpu]", true, "no [Setup] section", "[Setpu]"},
    {"SetupMisspelled", "[Setup]", "[Settup]", true, "did you mean [Setup] for [Settup]?", "[Settup]"},
    {"QuestionsNamedAsTheListDoes", "CorNo=2", "CorNo=9", true, "question 1 [V0]: CorNo=9", "CorNo=9"},
    {"TimeLimitOnNoQuestion", "AT=10", "AT=0", false, "YTime=1 but no question has a time limit", "YTime=1"},
    {"TimeLimitTooShort", "AT=10", "AT=2", false, "AT=2 is never enforced: the program ignores a limit", "AT=2"},
    {"LineBreakInCapitals", "Vopros=Q", "Vopros=Q&<HR>more", true, "\"&<HR>\" does not break the line", "Vopros=Q&"},
    {"ShownAnswerWithoutText", "S1=a\n", "", true, "answer 1 is shown with no text", "[V0]"},
    {"RightAnswerWithoutText", "S2=b\n", "S2=\n", true, "and it is the one counted right", "S2="},
    {"BlanksBeforeAHeader", "[V1]", " [V1]", true, "blanks before [V1]: the program takes no such line", " [V1]"},
};

// The entry's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, ExamFaultTest, ::testing::ValuesIn(Faults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.Name); });

// A header indented by mistake is one mistake, not one for each key after it.
TEST(ExamCheckerTest, AnIndentedHeaderIsOneMistake) {
    std::string text = SoundExam;
    // If the indented header is not taken as one, the keys after it fall to [V0], which already
    // has Vopros, S1 and S2. Those must not be reported as repeated.
    text.replace(text.find("[V1]"), 4, " [V1]");
    const std::string listing = Listing(Check(text));
    EXPECT_EQ(listing.find("appears again"), std::string::npos) << listing;
}

TEST(ExamCheckerTest, TheExpiryDayItselfIsStillAllowed) {
    std::string text = SoundExam;
    // Inserted ahead of the Spisok line, which keeps both keys inside [Setup]. The date equals the
    // day that Check sets; the day before it is the ExpiryPassed fault.
    text.insert(text.find("Spisok"), "TrueLimDate=1\nLimDate=22/12/26\n");
    EXPECT_FALSE(HasErrors(Check(text))) << Listing(Check(text));
}

TEST(ExamCheckerTest, NearestNamesAndAddresses) {
    // The order matters for AllX, which is one letter away from both AllZ and AllW: the one listed
    // first is expected. Case is ignored, and a name close to none gives an empty string.
    const std::vector<std::string> known{"BolNotKnow", "NotKnowPlus", "AllZ", "AllW"};
    EXPECT_EQ(NearestName("bolnotknw", known), "BolNotKnow");
    EXPECT_EQ(NearestName("AllX", known), "AllZ");
    EXPECT_EQ(NearestName("Colour", known), "");
    for (const char* good : {"192.168.0.10", "0.0.0.0", "255.255.255.255"})
        EXPECT_TRUE(IsDottedIPv4(good)) << good;
    // Covers a host name, too few and too many parts, a part above 255, a trailing blank, an empty
    // text and an empty part.
    for (const char* bad : {"lab-server", "192.168.0", "192.168.0.256", "1.2.3.4.5", "1.2.3.4 ", "", "1..2.3"})
        EXPECT_FALSE(IsDottedIPv4(bad)) << bad;
}

// Every shipped example is clean: the examples are what teachers copy.
TEST(ExamCheckerTest, TheShippedExamplesHaveNoErrors) {
    const QString examples = QStringLiteral(KAVRO_SOURCE_DIR "/examples");
    // Pictures are looked for in the demo directory, whichever example names them.
    const QString pictures = examples + QStringLiteral("/demo");
    int checked = 0;
    for (const QString& name : QDir(examples).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& file :
             QDir(examples + QLatin1Char('/') + name).entryInfoList({QStringLiteral("*.txt")})) {
            if (file.fileName() == QLatin1String("subjects.txt"))
                continue;
            // Names the file in each failure below, as the loop runs through many.
            SCOPED_TRACE(file.filePath().toStdString());
            QFile in(file.filePath());
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray raw = in.readAll();
            std::vector<CheckMessage> messages;
            const std::optional<std::string> text = SourceTextForCheck(raw.toStdString(), messages);
            ASSERT_TRUE(text) << Listing(messages);
            // No decoder is set, and the reader answers a fixed text for any file it finds, so
            // this test covers whether the pictures are there, not whether they decode.
            ExamCheckSources sources;
            sources.ReadPicture = [&](std::string_view picture) -> std::optional<std::string> {
                // Keeps only what follows the last backslash, so a picture named with a directory
                // is found by its file name; a name without a backslash is used whole.
                const QString path = pictures + QLatin1Char('/') + FromCp1251(picture).section(QLatin1Char('\\'), -1);
                if (!QFileInfo(path).isFile())
                    return std::nullopt;
                return std::string("present");
            };
            // Added to the messages of the conversion, so that an error from either step fails the
            // example.
            for (CheckMessage& m : CheckExamText(TextLines(*text), sources))
                messages.push_back(std::move(m));
            EXPECT_FALSE(HasErrors(messages)) << Listing(messages);
            ++checked;
        }
    }
    // Without a minimum, a missing or empty examples directory would pass with nothing checked.
    EXPECT_GE(checked, 4);
}

} // namespace
} // namespace kavro
