/*
 * Checks the RTF made from StyledText in two ways: as bytes searched for exact control words, and
 * as a saved file read back through unrtf as text and HTML. The byte tests use WriteRtf and pin
 * down how fonts, colours and special characters are encoded. The last suite takes a real
 * BuildReport result through SaveRtfFile and back, and compares it with the report's own text.
 */
#include "results/RtfWriter.h"

#include "results/Report.h"
#include "support/ReportRun.h"
#include "support/Unrtf.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

FontSpec Font(const char* name, uint8_t style, uint8_t charset, int32_t color, int32_t size) {
    return FontSpec{name, style, charset, color, 0, size};
}

// unrtf's text mode folds runs of blanks into one (the RTF keeps them: see the writer's own tests).
std::string FoldBlanks(QString text) {
    // Applied to both sides of the comparison, so a difference in the number of blanks alone does
    // not fail it; line breaks are left untouched.
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return text.replace(blanks, QStringLiteral(" ")).toStdString();
}

// What a reader shows of plain text: Unicode with "\n" line ends.
QString AsRead(const std::string& cp1251) {
    QString text = FromCp1251(cp1251);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

class RtfWriter : public ::testing::Test {
protected:
    QString Save(const StyledText& text) {
        const QString path = dir.filePath(QStringLiteral("report.rtf"));
        SaveRtfFile(text, path);
        return path;
    }
    // Removed together with the fixture, so a path returned by Save is good within its own test.
    QTemporaryDir dir;
};

// \fs counts half points, so size 11 becomes \fs22. Colours hold red in the lowest byte, which
// turns 0x00800000 into blue128. \cf counts from 1 because the colour table opens with an empty
// entry, and the second Arial run reuses \f1.
TEST_F(RtfWriter, DeclaresFontsColoursAndStylesOfEveryRun) {
    StyledText t;
    t.AppendRichLine(test::Cp1251Text("Вопрос"), Font("MS Sans Serif", FontSpec::Bold, 1, WindowTextColor, 11));
    t.AppendRichText("x", Font("Arial", FontSpec::Italic | FontSpec::Underline, 0, 0x00800000, 9));
    t.AppendRichText("y", Font("Symbol", FontSpec::StrikeOut, 2, 0x000000FF, 8));
    t.AppendRichText("z", Font("Arial", 0, 0, 0x00000000, 0)); // same RGB as window text: one table entry
    const std::string rtf = WriteRtf(t);

    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);
    // The ANSI and default sets carry our Windows-1251 text as Cyrillic; other sets stay.
    EXPECT_NE(rtf.find("{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\f1\\fswiss\\fcharset204 Arial;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\f2\\fswiss\\fcharset2 Symbol;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue0;}"),
              std::string::npos)
        << rtf;
    // One \' escape per Windows-1251 byte, six for the six letters. The \par comes from
    // AppendRichLine; AppendRichText adds none.
    EXPECT_NE(rtf.find("\\plain\\f0\\fs22\\b\\cf1 \\'c2\\'ee\\'ef\\'f0\\'ee\\'f1\\par\n"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\plain\\f1\\fs18\\i\\ul\\cf2 x"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\plain\\f2\\fs16\\strike\\cf3 y"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\plain\\f1\\fs16\\cf1 z"), std::string::npos) << "no size gives 8 points: " << rtf;
}

TEST_F(RtfWriter, TextCannotEscapeIntoControlWords) {
    // Exam and examinee texts come from outside: braces, backslashes and control bytes stay text.
    const std::string hostile = "a}{\\rtf1\\b evil}\\par{\\*\\x} \x01\tb\rc\nd";
    StyledText t;
    t.AppendRichText(hostile, Font("Odd;{Name}", 0, 204, 0, 10));
    t.AppendRichLine(test::Cp1251Text("ёЁ№"), Font("Odd;{Name}", 0, 204, 0, 10));
    const std::string rtf = WriteRtf(t);
    // The lone CR and the lone LF each become \par, the tab becomes \tab and byte 1 becomes \'01.
    EXPECT_NE(rtf.find("a\\}\\{\\\\rtf1\\\\b evil\\}\\\\par\\{\\\\*\\\\x\\} \\'01\\tab b\\par\nc\\par\nd"),
              std::string::npos)
        << rtf;
    // A semicolon ends an entry of the font table, so one inside a name has to be escaped.
    EXPECT_NE(rtf.find(" Odd\\'3b\\{Name\\};}"), std::string::npos) << rtf;
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit";

    const QString read = test::UnrtfText(Save(t));
    EXPECT_TRUE(read.contains(QStringLiteral("a}{\\rtf1\\b evil}\\par{\\*\\x}"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("ёЁ№"))) << read.toStdString();
}

TEST_F(RtfWriter, AFileThatCannotBeCreatedIsReported) {
    // The folder "missing" does not exist, and saving does not create it.
    const QString path = dir.filePath(QStringLiteral("missing/report.rtf"));
    EXPECT_THROW(SaveRtfFile(StyledText{}, path), EFCreateError);
}

TEST(RtfColors, SystemColoursGetTheirUsualValues) {
    EXPECT_EQ(ResolveColor(WindowTextColor), 0x000000);
    // The high bit marks a system colour and the low byte is its index; the literal is unsigned
    // and needs the cast to reach int32_t.
    EXPECT_EQ(ResolveColor(static_cast<int32_t>(0x80000005u)), 0xFFFFFF); // window
    EXPECT_EQ(ResolveColor(static_cast<int32_t>(0x8000000Fu)), 0xF0F0F0); // button face
    EXPECT_EQ(ResolveColor(0x12345678), 0x345678);                        // stray high byte dropped
}

// Every report kind saved and read back by an independent reader: the whole text, the red verdict
// and the fonts survive.
class SavedReport : public ::testing::TestWithParam<int32_t> {};

TEST_P(SavedReport, ReadsBackWithItsTextFontsAndColours) {
    test::ReportRun r;
    r.settings.ReportKind = GetParam();
    r.settings.SubjectFont = FontSpec{"Times New Roman", FontSpec::Italic, 204, 0x00FF0000, 0, 14};
    // The clock may run free here because the saved file is compared with the text of this same
    // report, not with a literal.
    const StyledText report = BuildReport(r.Context(), DesignReportFonts(), QDateTime::currentDateTime());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    SaveRtfFile(report, path);

    EXPECT_EQ(FoldBlanks(test::UnrtfText(path)), FoldBlanks(AsRead(report.PlainText())));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    // Kinds 0, 1 and 3 list a wrongly answered question and so need red in the colour table; kind
    // 2 lists right ones and kind 7 none.
    const bool anyWrong = GetParam() == 0 || GetParam() == 1 || GetParam() == 3;
    EXPECT_EQ(rtf.contains("\\red255\\green0\\blue0;"), anyWrong);
    EXPECT_TRUE(rtf.contains("\\par\n   ")) << "the indented count lines keep their blanks";

    const std::string html = test::UnrtfHtml(path).toStdString();
    // The subject font's 0x00FF0000 has its set byte in the place of blue, hence #0000ff in the
    // HTML.
    EXPECT_NE(html.find("<font face=\"Times New Roman\"><font size=\"4\"><i><font color=\"#0000ff\">"
                        "Физика"),
              std::string::npos)
        << html;
    if (anyWrong) {
        EXPECT_NE(html.find("<font color=\"#ff0000\">неверен"), std::string::npos) << html;
    }
    if (GetParam() >= 0 && GetParam() <= 3) {
        // The heading: 11 points, bold, green.
        EXPECT_NE(html.find("<span style=\"font-size:11pt\"><b><font color=\"#008000\"><br>\nВопрос № "),
                  std::string::npos)
            << html;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedReport, ::testing::Values(0, 1, 2, 3, 7));

} // namespace
} // namespace kavro
