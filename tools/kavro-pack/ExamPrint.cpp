/*
 * Lays an exam out as one long text document and paints it page by page into an A4 PDF. PrintExam
 * drives a Printer whose title, questions and optional key are appended through a single cursor,
 * so the order of the calls is the order on paper. Write must come last, since it fixes the page
 * size, counts the pages and draws them. Questions and key both number the answers through
 * ShownRows, which keeps the key in step with the printed answers. A missing or undecodable
 * picture is left out, while a file that cannot be written raises KavroError.
 */
#include "ExamPrint.h"

#include "files/TextLines.h"
#include "pictures/PictureDecoder.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace kavro {

namespace {

constexpr int PrintResolution = 300; // dots per inch of the PDF's page
// Widths in the text layout's units (1/96 inch): a question's picture, an answer's picture.
constexpr double QuestionPictureWidth = 420;
constexpr double AnswerPictureWidth = 180;

QString Words(bool russian, const char* en, const char* ru) {
    return QString::fromUtf8(russian ? ru : en);
}

// A value as the page shows it: "&<hr>" breaks the line.
QString Shown(const std::string& value) {
    QString text = FromCp1251(DecodeLineBreaks(value));
    // A line separator breaks the line inside the same block, so the block's margins and indent
    // are applied once to the whole text and not to each line.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    return text;
}

// Only the family comes from the exam; size and weight are the caller's, so a large screen font
// does not upset the page. A font text that raises KavroError does not stop the print: the family
// is then whatever spec holds.
QFont FontFamilyOf(const KeySection& setup, const char* key, int points, bool bold) {
    FontSpec spec;
    try {
        FontFromText(setup.Effective(key), spec);
    } catch (const KavroError&) {
    }
    QFont font(FromCp1251(spec.Name));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The value starts at 0 and the result of ParseInteger is not looked at, so a text that stores
// nothing counts as 0.
int Integer(const KeySection& section, const char* key) {
    int32_t value = 0;
    ParseInteger(section.Effective(key), value);
    return value;
}

// Keeps a reference to the exam, which must outlive the printer. document is declared before
// cursor because members are built in that order and the cursor is tied to the document.
class Printer {
public:
    Printer(const ExamDocument& exam, bool russian) : exam(exam), russian(russian), cursor(&document) {
        questionFont = FontFamilyOf(exam.Setup, "FontQuestion", 12, true);
        answerFont = FontFamilyOf(exam.Setup, "FontAnswer", 11, false);
        document.setDefaultFont(answerFont);
    }

    void Title() {
        for (const char* key : {"TopEdit", "CEdit", "ButEdit"}) {
            const std::optional<std::string> value = exam.Setup.Value(key);
            // An absent key is skipped and leaves no empty line in the title.
            if (!value)
                continue;
            QTextBlockFormat centred;
            centred.setAlignment(Qt::AlignHCenter);
            centred.setBottomMargin(6);
            Block(centred, Shown(*value), Font(questionFont, std::string_view(key) == "CEdit" ? 16 : 12, true));
        }
    }

    void Questions() {
        const int count = static_cast<int>(exam.Questions.size());
        for (int n = 0; n < count; ++n) {
            const KeySection& q = exam.Questions[static_cast<size_t>(n)];
            QTextBlockFormat heading;
            heading.setTopMargin(14);
            heading.setBottomMargin(4);
            heading.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            // The number is filled in first and the question's text last, so a "%1" inside the
            // text is printed as it is and not taken for a place marker.
            Block(heading, QStringLiteral("%1. %2").arg(n + 1).arg(Shown(q.Effective("Vopros"))), questionFont);
            // Layout 3 has one picture under the question, from P1. Layout 2 has a picture under
            // each answer. Layout 1 prints none.
            const int layout = Layout(q);
            if (layout == 3)
                Picture(q.Effective("P1"), QuestionPictureWidth);
            // Answers are numbered by their place among the shown rows, while texts are fetched by
            // row number. Rows 1, 3 and 4 print as 1), 2) and 3) with the texts S1, S3 and S4.
            const std::vector<int> rows = ShownRows(q);
            for (size_t i = 0; i < rows.size(); ++i) {
                const std::string slot = std::to_string(rows[i]);
                QTextBlockFormat answer;
                answer.setLeftMargin(24);
                answer.setTopMargin(2);
                Block(answer, QStringLiteral("%1) %2").arg(i + 1).arg(Shown(q.Effective("S" + slot))), answerFont);
                // Text and picture share the row number, so row 3 prints S3 and then P3. The
                // indent matches the left margin of the answer.
                if (layout == 2 && rows[i] <= 4)
                    Picture(q.Effective("P" + slot), AnswerPictureWidth, 24);
            }
        }
    }

    void Key() {
        QTextBlockFormat heading;
        // The key begins on a new page, so it can be kept apart from the question sheets.
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setBottomMargin(10);
        Block(heading, Words(russian, "Answer key", "Ключ ответов"), Font(questionFont, 16, true));
        for (size_t n = 0; n < exam.Questions.size(); ++n) {
            const KeySection& q = exam.Questions[n];
            const std::vector<int> rows = ShownRows(q);
            const int right = Integer(q, "CorNo");
            QString line = QStringLiteral("%1. ").arg(n + 1);
            // CorNo names a row, not a printed number, so it is searched for among the shown rows.
            // With rows 1, 3 and 4 and CorNo 3 the key says 2). A right row that is switched off
            // is not found and gets a note instead.
            const auto at = std::find(rows.begin(), rows.end(), right);
            if (at == rows.end())
                line += Words(russian, "no right answer is shown", "верный ответ не показан");
            else
                line += QStringLiteral("%1) %2")
                            .arg(at - rows.begin() + 1)
                            .arg(Shown(q.Effective("S" + std::to_string(right))));
            Block(QTextBlockFormat(), line, answerFont);
        }
    }

    void Write(const QString& file) {
        // Opened once beforehand to learn the system's reason when the file cannot be written.
        // This already empties an existing file. It is closed again before the PDF writer opens
        // the same name.
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly))
            throw KavroError(ToCp1251(QStringLiteral("%1 cannot be written: %2").arg(file, probe.errorString())));
        probe.close();
        QPdfWriter writer(file);
        // Set before the paint area is read, because that area is counted in pixels of this
        // resolution.
        writer.setResolution(PrintResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(Shown(exam.Setup.Effective("CEdit")));
        writer.setCreator(QStringLiteral("kavro"));
        // Laid out in units of 1/96 inch and drawn scaled to the page, by our own painter, so that the
        // pictures are stored losslessly with their own pixels (the writer's default is JPEG).
        const QRectF area = writer.pageLayout().paintRectPixels(writer.resolution());
        // 300 / 96 gives 3.125 pixels per layout unit. A4 less its 15 mm margins is about 2125
        // pixels wide, which makes a page of about 680 units.
        const double scale = writer.resolution() / 96.0;
        const QSizeF page(area.width() / scale, area.height() / scale);
        // The page size must be set before pageCount, which depends on where the text breaks.
        document.setPageSize(page);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        const int pages = document.pageCount();
        for (int n = 0; n < pages; ++n) {
            // The writer starts with its first page open, so a new one is asked for only between
            // pages.
            if (n > 0)
                writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            // Moves the document up by the pages already drawn, so that page n lands at the top of
            // the paper. The rectangle below limits drawing to that same page in the document's
            // own coordinates.
            painter.translate(0, -n * page.height());
            document.drawContents(&painter, QRectF(QPointF(0, n * page.height()), page));
            painter.restore();
        }
        // The PDF is completed when painting ends, so a failure at that point is reported here.
        if (!painter.end())
            throw KavroError(ToCp1251(QStringLiteral("%1 cannot be written").arg(file)));
    }

private:
    static QFont Font(QFont font, int points, bool bold) {
        font.setPointSize(points);
        font.setBold(bold);
        return font;
    }

    static int Layout(const KeySection& q) {
        // Only the low byte counts: 258 is read as 2. Values other than 2 and 3 fall back to
        // layout 1.
        const int form = Integer(q, "Form") & 0xFF;
        return form == 2 || form == 3 ? form : 1;
    }

    // The rows the examinee sees, in file order: those switched on among the layout's rows.
    static std::vector<int> ShownRows(const KeySection& q) {
        // Layout 1 has five answer rows, the two picture layouts four. A fifth row switched on in
        // those is not printed.
        const int rows = Layout(q) == 1 ? 5 : 4;
        std::vector<int> shown;
        for (int k = 1; k <= rows; ++k)
            if ((Integer(q, ("B" + std::to_string(k)).c_str()) & 0xFF) != 0)
                shown.push_back(k);
        return shown;
    }

    void Block(const QTextBlockFormat& format, const QString& text, const QFont& font) {
        // A new document already holds one empty block. The first text formats and fills that
        // block; inserting another would leave a blank line at the top.
        if (!first)
            cursor.insertBlock(format);
        else
            cursor.setBlockFormat(format);
        first = false;
        QTextCharFormat character;
        character.setFont(font);
        cursor.insertText(text, character);
    }

    void Picture(const std::string& name, double width, double indent = 0) {
        const std::string* bytes = exam.Picture(name);
        if (!bytes)
            return;
        // A picture that is missing or does not decode adds no block, and the text goes on without
        // a gap.
        const QImage image = DecodePicture(*bytes, FromCp1251(name));
        if (image.isNull())
            return;
        // A running number makes each address unique. Two pictures under one address would replace
        // each other in the document.
        const QUrl url(QStringLiteral("picture:%1").arg(++pictures));
        document.addResource(QTextDocument::ImageResource, url, image);
        QTextBlockFormat block;
        block.setLeftMargin(indent);
        block.setTopMargin(4);
        cursor.insertBlock(block);
        QTextImageFormat format;
        format.setName(url.toString());
        // Pictures are shrunk to the given width but not enlarged. At 420 units an image of 1000
        // by 600 is shown as 420 by 252, and one 100 wide stays 100. The stored image keeps its
        // full pixels.
        const double shownWidth = std::min(width, static_cast<double>(image.width()));
        format.setWidth(shownWidth);
        format.setHeight(shownWidth * image.height() / std::max(1, image.width()));
        cursor.insertImage(format);
    }

    const ExamDocument& exam;
    const bool russian;
    QTextDocument document;
    QTextCursor cursor;
    QFont questionFont;
    QFont answerFont;
    bool first = true;
    int pictures = 0;
};

} // namespace

void PrintExam(const ExamDocument& exam, const QString& pdfFile, bool key, bool russian) {
    Printer printer(exam, russian);
    printer.Title();
    printer.Questions();
    if (key)
        printer.Key();
    printer.Write(pdfFile);
}

} // namespace kavro
