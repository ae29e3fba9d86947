/*
 * Turns questions in GIFT, Aiken or Moodle XML into the section text of an exam, with its pictures
 * and with notes in English and Russian on what was left behind. The reader of each format fills a
 * Draft per question and hands it to one shared Importer, whose Add accepts or refuses it. Finish
 * runs once, after the whole source is read, numbers the accepted drafts [V0], [V1] and so on, and
 * writes their keys. A refused question or a dropped detail becomes a note with its source line
 * and the import goes on, while XML that does not parse raises an error.
 */
#include "exam/QuestionImport.h"

#include "files/ExamSource.h"
#include "files/QuestionCount.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>
#include <set>

namespace kavro {

namespace {

constexpr int MostAnswers = 5;                // text answers: five rows
constexpr int MostPictureQuestionAnswers = 4; // a picture question lists four

// One question as read from the source, before it becomes a section.
struct Draft {
    // Counted from 1 in the source. The Aiken reader also uses 0 to mean that no question is open.
    int Line = 0;
    QString Text;
    QStringList Answers;
    // Index into Answers, from 0; -1 until an answer is marked right. Finish writes it one higher,
    // as CorNo.
    int Right = -1;
    bool Shuffle = false;
    // A draft has either this picture or AnswerPictures: the Moodle reader fills the latter only
    // when the question itself has no picture.
    std::string Picture; ///< name (Windows-1251) of the question's picture, or empty
    std::string PictureBytes;
    /// Each answer's picture (name, bytes) when every answer has one: picture answers.
    std::vector<std::pair<std::string, std::string>> AnswerPictures;
};

// Gathers the drafts and notes of one import. Add and Note may be called in any order and number,
// but Finish once and last, since it moves the notes out.
class Importer {
public:
    void Note(int line, const QString& en, const QString& ru) {
        notes.push_back({line, en.toStdString(), ru.toStdString()});
    }
    void NotCarried(int line, const QString& en, const QString& ru) {
        Note(line, QStringLiteral("question not carried: ") + en, QStringLiteral("вопрос не перенесён: ") + ru);
    }

    // Checks a draft and keeps it, or refuses it with a note that gives the first reason found. A
    // refused draft takes no number, so the kept ones stay consecutive: when the second of three
    // is refused, the third becomes [V1].
    void Add(Draft draft) {
        if (draft.Text.trimmed().isEmpty()) {
            NotCarried(draft.Line, QStringLiteral("it has no text"), QStringLiteral("у него нет текста"));
            return;
        }
        if (draft.Answers.size() > MostAnswers) {
            NotCarried(
                draft.Line,
                QStringLiteral("%1 answers, the exam shows at most %2").arg(draft.Answers.size()).arg(MostAnswers),
                QStringLiteral("%1 ответов, экзамен показывает не больше %2")
                    .arg(draft.Answers.size())
                    .arg(MostAnswers));
            return;
        }
        // Right is -1 when nothing was marked, and also when an Aiken ANSWER letter matches no
        // option. A draft without any answers fails here too, since no index is below a size of 0.
        if (draft.Right < 0 || draft.Right >= draft.Answers.size()) {
            NotCarried(draft.Line, QStringLiteral("no answer is marked right"),
                       QStringLiteral("ни один ответ не отмечен верным"));
            return;
        }
        // An answer without text passes when the draft has picture answers, because the picture
        // then stands in for the words.
        for (int k = 0; k < draft.Answers.size(); ++k)
            if (draft.Answers[k].trimmed().isEmpty() && draft.AnswerPictures.empty()) {
                NotCarried(draft.Line, QStringLiteral("answer %1 has no text").arg(k + 1),
                           QStringLiteral("у ответа %1 нет текста").arg(k + 1));
                return;
            }
        // Here the question is kept and just its picture goes: as a text question it may still
        // show five answers. Clearing the name is enough, because Finish looks at the name to
        // choose the form.
        if (!draft.Picture.empty() && draft.Answers.size() > MostPictureQuestionAnswers) {
            Note(draft.Line,
                 QStringLiteral("the picture is not carried: a picture question lists at most %1 answers")
                     .arg(MostPictureQuestionAnswers),
                 QStringLiteral("картинка не перенесена: вопрос с картинкой показывает не больше %1 ответов")
                     .arg(MostPictureQuestionAnswers));
            draft.Picture.clear();
        }
        drafts.push_back(std::move(draft));
    }

    // Builds the section text from the kept drafts. PictureName and Value add to exam.Pictures and
    // exam.Notes while the text grows, so the notes are put in order after the loop. Without a
    // kept draft the result carries the notes alone, with no text.
    ImportedExam Finish() {
        ImportedExam exam;
        exam.Notes = std::move(notes);
        if (drafts.empty())
            return exam;

        // AllZ is the number of the last question, not the count: three drafts give AllZ=2. The
        // early return above matters here, since size() - 1 of an empty list would wrap to a huge
        // number.
        std::string text = "[Setup]\r\nVersion=1.1\r\nAllZ=" + std::to_string(drafts.size() - 1) + "\r\nSpisok=0\r\n";
        for (size_t n = 0; n < drafts.size(); ++n) {
            const Draft& d = drafts[n];
            text += "[V" + std::to_string(n) + "]\r\n";
            if (!d.Picture.empty()) {
                text += "Form=3\r\nP1=" + PictureName(d.Picture, d.PictureBytes, exam.Pictures) + "\r\n";
            } else if (!d.AnswerPictures.empty()) {
                text += "Form=2\r\n";
                for (size_t k = 0; k < d.AnswerPictures.size(); ++k)
                    text += "P" + std::to_string(k + 1) + "=" +
                            PictureName(d.AnswerPictures[k].first, d.AnswerPictures[k].second, exam.Pictures) + "\r\n";
            } else {
                text += "Form=1\r\n";
            }
            text += "Vopros=" + Value(d.Text, d.Line, exam.Notes) + "\r\n";
            // The exam counts answers from 1, so Right 0 becomes CorNo=1 and points at the S1 or
            // P1 line of the same answer.
            text += "AllW=" + std::to_string(d.Answers.size()) + "\r\nCorNo=" + std::to_string(d.Right + 1) + "\r\n";
            if (d.Shuffle)
                text += "AR=1\r\n";
            for (int k = 0; k < d.Answers.size(); ++k) {
                const std::string slot = std::to_string(k + 1);
                // A picture answer may have no text: its line is left out.
                const std::string answer = Value(d.Answers[k], d.Line, exam.Notes);
                if (!answer.empty())
                    text += "S" + slot + "=" + answer + "\r\n";
                // Written even for a picture answer without text, as B<n>=1 is what shows the
                // answer's row.
                text += "B" + slot + "=1\r\n";
            }
        }
        exam.Text = std::move(text);
        exam.Questions = static_cast<int>(drafts.size());
        // Notes made while reading come before those Value made just now, so they are merged by
        // source line. A stable sort keeps the notes of one line in the order they arose. It must
        // run before std::unique, which compares neighbours only.
        std::stable_sort(exam.Notes.begin(), exam.Notes.end(),
                         [](const ImportNote& a, const ImportNote& b) { return a.Line < b.Line; });
        // Two answers with the same character make one note.
        exam.Notes.erase(
            std::unique(exam.Notes.begin(), exam.Notes.end(),
                        [](const ImportNote& a, const ImportNote& b) { return a.Line == b.Line && a.Text == b.Text; }),
            exam.Notes.end());
        return exam;
    }

private:
    // The name a picture is carried under: its own, unless another picture of the exam has it (Moodle
    // names many "image.png"), then "image-2.png" and so on.
    static std::string PictureName(const std::string& name, const std::string& bytes,
                                   std::vector<std::pair<std::string, std::string>>& pictures) {
        // The number goes before the last dot, so that the extension, which tells the format,
        // survives: "image.png" gives "image-2.png", and a name without a dot gives "image-2".
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        // Tries names until one is free or already holds the same bytes. If three questions bring
        // an "image.png" and the first and third are the same picture, the second is carried as
        // "image-2.png" and the third reuses "image.png".
        for (int n = 1;; ++n) {
            const std::string candidate = n == 1 ? name : stem + "-" + std::to_string(n) + extension;
            // Letter case is ignored because the exam looks its pictures up that way: "Cat.png"
            // and "cat.png" would be one picture to it.
            const auto held = std::find_if(pictures.begin(), pictures.end(),
                                           [&](const auto& p) { return EqualsNoCase(p.first, candidate); });
            if (held == pictures.end()) {
                pictures.emplace_back(candidate, bytes);
                return candidate;
            }
            if (held->second == bytes)
                return candidate;
        }
    }

    // A text as one value of the exam: line breaks as "&<hr>", control characters as blanks, and a
    // character Windows-1251 lacks as "?", noted.
    static std::string Value(const QString& text, int line, std::vector<ImportNote>& notes) {
        // Trimming comes first, so that breaks at either end leave no "&<hr>" behind. A CR LF pair
        // is then joined, since its CR would otherwise add a blank before the mark.
        QString clean = text.trimmed();
        clean.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        std::string out;
        QStringList lacking;
        // Walks whole code points, not UTF-16 units, so a character outside the basic plane, such
        // as an emoji, gives one "?" and one name in the note instead of two halves.
        for (char32_t c : clean.toUcs4()) {
            if (c == '\n') {
                out += "&<hr>";
                continue;
            }
            // A value has to stay on one line of section text, so tabs, a lone CR and other
            // control characters become blanks.
            if (c < 0x20 || c == 0x7F) {
                out += ' ';
                continue;
            }
            bool ok = false;
            // Converted one character at a time, so that a failure tells exactly which character
            // is lacking.
            const std::string byte = ToCp1251(QString::fromUcs4(&c, 1), &ok);
            if (ok) {
                out += byte;
                continue;
            }
            out += '?';
            const QString named =
                QString::fromUcs4(&c, 1) + QStringLiteral(" (%1)").arg(QString::fromStdString(CodePointName(c)));
            // A character is named once per value, however often it occurs: three of the same give
            // three "?" and one name.
            if (!lacking.contains(named))
                lacking << named;
        }
        if (!lacking.isEmpty())
            notes.push_back({line,
                             QStringLiteral("%1 cannot be written in Windows-1251: written as \"?\"")
                                 .arg(lacking.join(QStringLiteral(", ")))
                                 .toStdString(),
                             QStringLiteral("%1 нельзя записать в Windows-1251: записано как «?»")
                                 .arg(lacking.join(QStringLiteral(", ")))
                                 .toStdString()});
        return out;
    }

    std::vector<Draft> drafts;
    std::vector<ImportNote> notes;
};

// --- text sources ------------------------------------------------------------------------------------

QString Unicode(std::string_view raw) {
    const DecodedSource decoded = DecodeSource(raw); // refuses what is in no encoding read
    switch (decoded.Encoding) {
    case SourceEncoding::Utf8:
        return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    case SourceEncoding::Utf8WithBom:
        return QString::fromUtf8(raw.data() + 3, static_cast<qsizetype>(raw.size() - 3));
    case SourceEncoding::Utf16: {
        // The first byte of the byte order mark tells the order, FE meaning big-endian. The bytes
        // 04 10 in a big-endian file and 10 04 in a little-endian one both give U+0410. The loop
        // starts at 2 to leave out the mark itself.
        const bool big = raw[0] == '\xFE';
        QString text;
        for (size_t i = 2; i + 1 < raw.size(); i += 2) {
            const auto a = static_cast<unsigned char>(raw[i]);
            const auto b = static_cast<unsigned char>(raw[i + 1]);
            text += QChar(static_cast<char16_t>(big ? (a << 8) | b : (b << 8) | a));
        }
        return text;
    }
    case SourceEncoding::Cp1251:
        break;
    }
    return FromCp1251(raw);
}

QStringList LinesOf(const QString& text) {
    // CR LF is replaced before a lone CR; the other way round each pair would make two line ends.
    // Empty lines are kept, so entry i is line i + 1 of the source, which the notes rely on.
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normal.split(QLatin1Char('\n'));
}

// --- HTML of Moodle's texts ------------------------------------------------------------------------

struct PlainText {
    QString Text;
    QStringList Formatting; ///< tags of formatting the exam cannot show
    QStringList Images;     ///< file names the text shows
};

// Reduces HTML to text in two passes, tags first and entities second. "<p>2 &lt; 3</p><b>x</b>"
// becomes "2 < 3", a line break and "x", with "<b>" listed as formatting. Pictures are gathered by
// name and leave nothing in the text.
PlainText FromHtml(const QString& html) {
    PlainText plain;
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([a-zA-Z0-9]+)([^>]*)>"));
    static const QRegularExpression source(QStringLiteral("src\\s*=\\s*\"([^\"]*)\""));
    QString text;
    qsizetype at = 0;
    for (auto match = tag.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // `at` is where the previous tag ended, so this copies the text between two tags; the rest
        // after the last tag is added behind the loop.
        text += html.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        // Both <p> and </p> ask for a line break, while a div asks for one where it opens. The
        // check for a break already there makes "</p><p>" a single one, and a leading paragraph or
        // div adds none.
        if (name == QLatin1String("br") || (name == QLatin1String("p") && !text.isEmpty()) ||
            (name == QLatin1String("div") && !text.isEmpty() && m.captured(1).isEmpty())) {
            if (!text.endsWith(QLatin1Char('\n')))
                text += QLatin1Char('\n');
        } else if (name == QLatin1String("img")) {
            const QRegularExpressionMatch src = source.match(m.captured(3));
            QString file = src.captured(1);
            file.remove(QStringLiteral("@@PLUGINFILE@@/"));
            plain.Images << QUrl::fromPercentEncoding(file.toUtf8());
        } else if (name != QLatin1String("p") && name != QLatin1String("div") && name != QLatin1String("span")) {
            // The name is lowercase and without its slash, so "<B>" and "</b>" are listed once, as
            // "<b>".
            const QString shown = QLatin1Char('<') + name + QLatin1Char('>');
            if (!plain.Formatting.contains(shown))
                plain.Formatting << shown;
        }
    }
    text += html.mid(at);
    // Entities last: a "&lt;" in the text is no tag.
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    // Decoded text is not scanned again, so "&amp;lt;" ends as "&lt;" and not as "<".
    QString decoded;
    at = 0;
    for (auto match = entity.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        decoded += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString e = m.captured(1);
        char32_t c = 0;
        if (e.startsWith(QLatin1String("#x")))
            c = e.mid(2).toUInt(nullptr, 16);
        else if (e.startsWith(QLatin1Char('#')))
            c = e.mid(1).toUInt();
        else if (e == QLatin1String("amp"))
            c = '&';
        else if (e == QLatin1String("lt"))
            c = '<';
        else if (e == QLatin1String("gt"))
            c = '>';
        else if (e == QLatin1String("quot"))
            c = '"';
        else if (e == QLatin1String("apos"))
            c = '\'';
        else if (e == QLatin1String("nbsp"))
            c = ' ';
        // Zero stands for "not known". An unlisted entity such as "&mdash;", or a number too large
        // to read, therefore stays in the text as written instead of vanishing.
        if (c)
            decoded += QString::fromUcs4(&c, 1);
        else
            decoded += m.captured(0);
    }
    decoded += text.mid(at);
    plain.Text = decoded.trimmed();
    return plain;
}

void NoteFormatting(Importer& importer, int line, const QStringList& formatting) {
    if (formatting.isEmpty())
        return;
    importer.Note(line, QStringLiteral("formatting %1 is not carried").arg(formatting.join(QStringLiteral(", "))),
                  QStringLiteral("оформление %1 не перенесено").arg(formatting.join(QStringLiteral(", "))));
}

// --- GIFT ---------------------------------------------------------------------------------------------

// Index of the first `wanted` in `text` from `from` that no backslash escapes, or -1.
qsizetype Unescaped(const QString& text, QChar wanted, qsizetype from = 0) {
    // A backslash takes the next character with it: in "a\{b{c" the search for "{" skips the one
    // at index 2 and answers 4. After a doubled backslash the brace counts again, since the second
    // backslash is the escaped character.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (text[i] == wanted)
            return i;
    }
    return -1;
}

// To be called on pieces already cut out of the source: done earlier, an escaped brace, "=" or "~"
// would turn into syntax. A backslash before "n" gives a line break, before another character that
// character, and one at the very end is kept.
QString GiftUnescape(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads one GIFT block from the outside in: title, format marker, braces, then the answers between
// them. "::Cap::Capital of Italy? {=Rome ~Milan}" gives a note on the title, the text "Capital of
// Italy?" and two answers with Right 0. Kinds the exam cannot ask are refused here, and what
// remains is left to Add.
void GiftQuestion(Importer& importer, const QString& block, int line) {
    QString text = block.trimmed();
    if (text.startsWith(QLatin1String("::"))) {
        // The search starts at 2, past the opening pair. Without a closing pair the text is left
        // whole and becomes part of the question.
        const qsizetype end = text.indexOf(QLatin1String("::"), 2);
        if (end > 0) {
            importer.Note(line, QStringLiteral("the title \"%1\" is not carried").arg(text.mid(2, end - 2).trimmed()),
                          QStringLiteral("название «%1» не перенесено").arg(text.mid(2, end - 2).trimmed()));
            text = text.mid(end + 2).trimmed();
        }
    }
    bool html = false;
    static const QRegularExpression marker(QStringLiteral("^\\[(html|moodle|plain|markdown)\\]"));
    // The marker is anchored, so it is found only once the title is off. It is removed for all
    // four formats, but [html] alone has its tags read; the others pass as plain text.
    if (const QRegularExpressionMatch m = marker.match(text); m.hasMatch()) {
        html = m.captured(1) == QLatin1String("html");
        text = text.mid(m.capturedEnd());
    }
    const qsizetype open = Unescaped(text, QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : Unescaped(text, QLatin1Char('}'), open + 1);
    if (open < 0 || close < 0) {
        importer.NotCarried(line, QStringLiteral("no answers in braces (a description?)"),
                            QStringLiteral("нет ответов в фигурных скобках (это описание?)"));
        return;
    }
    // Text behind the braces means the answers fill a gap: "The {=cat ~dog} sat." becomes "The
    // _____ sat.".
    const QString after = text.mid(close + 1).trimmed();
    QString question = text.left(open).trimmed();
    if (!after.isEmpty())
        question += QStringLiteral(" _____ ") + after;
    const QString body = text.mid(open + 1, close - open - 1).trimmed();
    static const QRegularExpression trueFalse(QStringLiteral("^(T|F|TRUE|FALSE)(#.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    // Notes the refusal and returns nothing, so that `return otherType(...)` ends the question in
    // one step.
    const auto otherType = [&](const QString& en, const QString& ru) {
        importer.NotCarried(line, en + QStringLiteral(", not multiple choice"),
                            ru + QStringLiteral(", а не выбор ответа"));
    };
    // These kinds are told by the whole body and must be sorted out before the answer loop, which
    // would report "{T}" or "{#5}" merely as an answer without = or ~.
    if (body.isEmpty())
        return otherType(QStringLiteral("an essay"), QStringLiteral("эссе"));
    if (body.startsWith(QLatin1Char('#')))
        return otherType(QStringLiteral("a numeric question"), QStringLiteral("числовой вопрос"));
    if (trueFalse.match(body).hasMatch())
        return otherType(QStringLiteral("a true/false question"), QStringLiteral("вопрос «верно/неверно»"));

    Draft draft;
    draft.Line = line;
    bool feedback = false;
    bool weighted = false;
    int right = 0;
    int wrong = 0;
    qsizetype i = 0;
    // Takes one answer per round, from its mark up to the next mark that no backslash precedes.
    // What is behind the mark is then peeled in order: weight, feedback, text.
    while (i < body.size()) {
        while (i < body.size() && body[i].isSpace())
            ++i;
        if (i >= body.size())
            break;
        const QChar kind = body[i];
        if (kind != QLatin1Char('=') && kind != QLatin1Char('~')) {
            importer.NotCarried(line, QStringLiteral("an answer does not start with = or ~"),
                                QStringLiteral("ответ не начинается с = или ~"));
            return;
        }
        // Starts behind the answer's own mark, or the scan would stop at once. In "=a\=b ~c" the
        // first answer runs to the "~", because its inner "=" is escaped.
        qsizetype end = i + 1;
        while (end < body.size() && !((body[end] == QLatin1Char('=') || body[end] == QLatin1Char('~')) &&
                                      body[end - 1] != QLatin1Char('\\')))
            ++end;
        QString answer = body.mid(i + 1, end - i - 1).trimmed();
        i = end;
        static const QRegularExpression weight(QStringLiteral("^%(-?[0-9.]+)%"));
        if (const QRegularExpressionMatch m = weight.match(answer); m.hasMatch()) {
            const double percent = m.captured(1).toDouble();
            // A weight that says no more than its mark is let through: "=%100%" is plainly right
            // and "~%-25%" plainly wrong. "~%50%" or "=%50%" is partial credit, which one right
            // answer cannot express.
            if ((kind == QLatin1Char('~') && percent > 0) || (kind == QLatin1Char('=') && percent < 100))
                weighted = true;
            answer = answer.mid(m.capturedEnd()).trimmed();
        }
        // An escaped "#" belongs to the answer. An empty feedback is cut off as well but is not
        // worth a note.
        if (const qsizetype hash = Unescaped(answer, QLatin1Char('#')); hash >= 0) {
            feedback = feedback || !answer.mid(hash + 1).trimmed().isEmpty();
            answer = answer.left(hash).trimmed();
        }
        if (Unescaped(answer, QLatin1Char('-')) >= 0 && answer.contains(QLatin1String("->")))
            return otherType(QStringLiteral("a matching question"), QStringLiteral("вопрос на соответствие"));
        if (kind == QLatin1Char('=')) {
            ++right;
            // Taken before the answer is appended, so the size is the index it will get. A second
            // right answer overwrites it, but such a question is refused below.
            draft.Right = static_cast<int>(draft.Answers.size());
        } else {
            ++wrong;
        }
        PlainText plain = html ? FromHtml(GiftUnescape(answer)) : PlainText{GiftUnescape(answer), {}, {}};
        NoteFormatting(importer, line, plain.Formatting);
        draft.Answers << plain.Text;
    }
    // Must come before the test for several right answers: "{=Rome =Roma}" lists accepted
    // spellings of a short answer and would otherwise be reported as having two right ones.
    if (wrong == 0)
        return otherType(QStringLiteral("a short-answer question"), QStringLiteral("вопрос с кратким ответом"));
    if (right > 1 || weighted) {
        importer.NotCarried(line, QStringLiteral("several right or weighted answers; the exam has one right answer"),
                            QStringLiteral("несколько верных или взвешенных ответов; в экзамене верный ответ один"));
        return;
    }
    if (feedback)
        importer.Note(line, QStringLiteral("feedback after # is not carried"),
                      QStringLiteral("отзывы после # не перенесены"));
    PlainText plain = html ? FromHtml(GiftUnescape(question)) : PlainText{GiftUnescape(question), {}, {}};
    NoteFormatting(importer, line, plain.Formatting);
    if (!plain.Images.isEmpty())
        importer.Note(line, QStringLiteral("pictures of a GIFT text are not carried"),
                      QStringLiteral("картинки текста GIFT не перенесены"));
    draft.Text = plain.Text;
    // A question with "~" answers alone arrives here with Right still -1, and Add refuses it as
    // having none marked right.
    importer.Add(std::move(draft));
}

// Gathers lines into a block and hands it on at a blank line, at a category line and at the end of
// the source.
void ImportGift(Importer& importer, const QString& source) {
    const QStringList lines = LinesOf(source);
    QString block;
    int blockLine = 0;
    // Safe to call with nothing gathered: a blank block is dropped without a note, so several
    // blank lines in a row make no empty questions.
    const auto flush = [&] {
        if (!block.trimmed().isEmpty())
            GiftQuestion(importer, block, blockLine);
        block.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        // Skipped before the line reaches the block, so that a brace in a comment cannot hold a
        // question open.
        if (trimmed.startsWith(QLatin1String("//")))
            continue;
        if (trimmed.startsWith(QLatin1String("$CATEGORY:"))) {
            // The question before the category is closed first, even when no blank line separates
            // them.
            flush();
            importer.Note(i + 1, QStringLiteral("the category is not carried"),
                          QStringLiteral("категория не перенесена"));
            continue;
        }
        // A blank line ends a question, unless its braces are still open.
        if (trimmed.isEmpty() && (Unescaped(block, QLatin1Char('{')) < 0 ||
                                  Unescaped(block, QLatin1Char('}'), Unescaped(block, QLatin1Char('{'))) >= 0)) {
            flush();
            continue;
        }
        // The first line gathered gives the line that the notes of this question will name, not
        // the line where it ends.
        if (block.isEmpty())
            blockLine = i + 1;
        block += lines[i] + QLatin1Char('\n');
    }
    // The last question often has no blank line behind it.
    flush();
}

// --- Aiken --------------------------------------------------------------------------------------------

void ImportAiken(Importer& importer, const QString& source) {
    // An option is a capital letter, "." or ")", and at least one blank. "A.Rome" does not match
    // and is read as question text.
    static const QRegularExpression option(QStringLiteral("^([A-Z])[.)]\\s+(.*)$"));
    static const QRegularExpression answerLine(QStringLiteral("^ANSWER:\\s*([A-Z])\\s*$"));
    const QStringList lines = LinesOf(source);
    Draft draft;
    // The option letters in the order of draft.Answers, so a letter's place is its answer's index.
    // With options A, B and D, "ANSWER: D" gives 2.
    QString letters;
    const auto reset = [&] {
        // A fresh draft is needed after the old one was moved into Add: a move leaves Line at its
        // old number, and the next question would be taken for a continuation of this one.
        draft = Draft();
        letters.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // Tested before anything else, since an ANSWER line matches no option and would otherwise
        // be read as question text.
        if (const QRegularExpressionMatch m = answerLine.match(line); m.hasMatch()) {
            if (draft.Line == 0) {
                importer.Note(i + 1, QStringLiteral("an ANSWER line without a question"),
                              QStringLiteral("строка ANSWER без вопроса"));
                continue;
            }
            draft.Right = static_cast<int>(letters.indexOf(m.captured(1)));
            importer.Add(std::move(draft));
            reset();
            continue;
        }
        // Options count once a question is open, so a first line that looks like one, such as "A.
        // Which is it?", still begins a question.
        if (draft.Line != 0) {
            if (const QRegularExpressionMatch m = option.match(line); m.hasMatch()) {
                letters += m.captured(1);
                draft.Answers << m.captured(2);
                continue;
            }
            // Text after the options means the ANSWER line was left out. The open question is
            // refused, and because reset() clears Line, this same line then begins the next
            // question below.
            if (!draft.Answers.isEmpty()) {
                importer.NotCarried(draft.Line, QStringLiteral("no ANSWER line after its answers"),
                                    QStringLiteral("после ответов нет строки ANSWER"));
                reset();
            }
        }
        if (draft.Line == 0) {
            draft.Line = i + 1;
            draft.Text = line;
        } else {
            // A question may run over several lines until its first option. The breaks are kept
            // and become "&<hr>" in the exam.
            draft.Text += QLatin1Char('\n') + line;
        }
    }
    // The source ended with a question still open; it is reported like one cut short in the
    // middle.
    if (draft.Line != 0)
        importer.NotCarried(draft.Line, QStringLiteral("no ANSWER line after its answers"),
                            QStringLiteral("после ответов нет строки ANSWER"));
}

// --- Moodle XML ---------------------------------------------------------------------------------------

struct XmlText {
    QString Html;
    // HTML unless the element's format says otherwise, so a text without a format attribute has
    // its tags read.
    bool IsHtml = true;
    std::vector<std::pair<QString, QByteArray>> Files;
};

// The <text> and <file> children of the element the reader is in, up to its end.
XmlText ReadTextElement(QXmlStreamReader& xml) {
    XmlText read;
    // The attributes are those of the element the reader stands on, so they have to be taken
    // before it moves on to the children.
    read.IsHtml = xml.attributes().value(QLatin1String("format")) != QLatin1String("plain_text") &&
                  xml.attributes().value(QLatin1String("format")) != QLatin1String("moodle_auto_format");
    const QString end = xml.name().toString();
    // Ends at the closing tag of the element the reader came in on. Each branch has to use up its
    // child entirely, or the loop would step into that child's own children.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text")) {
            read.Html = xml.readElementText();
        } else if (xml.name() == QLatin1String("file")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            read.Files.emplace_back(name, QByteArray::fromBase64(xml.readElementText().toLatin1()));
        } else {
            xml.skipCurrentElement();
        }
    }
    return read;
}

PlainText PlainOf(const XmlText& text) {
    // Plain text is merely trimmed, so a "<" or "&" in it stays as the author typed it.
    return text.IsHtml ? FromHtml(text.Html) : PlainText{text.Html.trimmed(), {}, {}};
}

bool ShownPicture(const QString& name) {
    static const QRegularExpression shown(QStringLiteral("\\.(bmp|ico|jpe?g|png|gif|wmf|emf)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return shown.match(name).hasMatch();
}

// The picture an answer shows, when the program can show it: a file of the answer in a format it shows,
// under a plain name of Windows-1251.
std::optional<std::pair<std::string, std::string>>
UsablePicture(const QStringList& shown, const std::vector<std::pair<QString, QByteArray>>& files) {
    // The picture the answer's text shows goes first; an answer that shows none but has files
    // attached offers the first of them.
    const QString first = shown.isEmpty() ? (files.empty() ? QString() : files.front().first) : shown.first();
    const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == first; });
    bool ok = false;
    const std::string name = ToCp1251(first, &ok);
    // A missing file is tested first, so that `file` is not read through when it is the end. The
    // name must survive Windows-1251 and EntryFileName unchanged, which keeps paths out, and be
    // longer than the names FindExamPicture takes for no picture. Two pictures in one answer are
    // refused, as an answer can show one.
    if (file == files.end() || file->second.isEmpty() || !ShownPicture(first) || !ok || EntryFileName(name) != name ||
        name.size() <= LongestNoPictureName || shown.size() > 1)
        return std::nullopt;
    return std::pair{name, std::string(file->second.constData(), static_cast<size_t>(file->second.size()))};
}

// Reads one <question> to its closing tag, which ImportMoodleXml relies on for finding the next.
// The children are collected first and judged afterwards, so their order in the file does not
// matter, except that answers keep theirs.
void MoodleQuestion(Importer& importer, QXmlStreamReader& xml) {
    // Taken now because the reader's line moves on with the children, and the notes are to name
    // the line of the question's opening tag.
    const int line = static_cast<int>(xml.lineNumber());
    const QString type = xml.attributes().value(QLatin1String("type")).toString();
    if (type == QLatin1String("category")) {
        xml.skipCurrentElement();
        importer.Note(line, QStringLiteral("the category is not carried"), QStringLiteral("категория не перенесена"));
        return;
    }
    if (type != QLatin1String("multichoice")) {
        xml.skipCurrentElement();
        importer.NotCarried(line, QStringLiteral("of type %1, not multiple choice").arg(type),
                            QStringLiteral("типа %1, а не выбор ответа").arg(type));
        return;
    }
    XmlText question;
    std::vector<std::pair<double, XmlText>> answers;
    bool feedback = false;
    bool single = true;
    bool shuffle = false;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (name == QLatin1String("questiontext")) {
            question = ReadTextElement(xml);
        } else if (name == QLatin1String("answer")) {
            // A missing or unreadable fraction reads as 0, a wrong answer.
            const double fraction = xml.attributes().value(QLatin1String("fraction")).toDouble();
            XmlText answer;
            answer.IsHtml = xml.attributes().value(QLatin1String("format")) != QLatin1String("plain_text");
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("text")) {
                    answer.Html = xml.readElementText();
                } else if (xml.name() == QLatin1String("file")) {
                    const QString file = xml.attributes().value(QLatin1String("name")).toString();
                    answer.Files.emplace_back(file, QByteArray::fromBase64(xml.readElementText().toLatin1()));
                } else if (xml.name() == QLatin1String("feedback")) {
                    // Measured after the HTML is removed, so an empty "<p></p>" does not count as
                    // feedback.
                    feedback = feedback || !PlainOf(ReadTextElement(xml)).Text.isEmpty();
                } else {
                    xml.skipCurrentElement();
                }
            }
            answers.emplace_back(fraction, std::move(answer));
        } else if (name == QLatin1String("generalfeedback") || name == QLatin1String("correctfeedback") ||
                   name == QLatin1String("partiallycorrectfeedback") || name == QLatin1String("incorrectfeedback")) {
            feedback = feedback || !PlainOf(ReadTextElement(xml)).Text.isEmpty();
        } else if (name == QLatin1String("single")) {
            // Anything but "false" means one choice, as does a question without this element.
            single = xml.readElementText().trimmed() != QLatin1String("false");
        } else if (name == QLatin1String("shuffleanswers")) {
            const QString value = xml.readElementText().trimmed();
            shuffle = value == QLatin1String("1") || value == QLatin1String("true");
        } else {
            xml.skipCurrentElement();
        }
    }

    Draft draft;
    draft.Line = line;
    draft.Shuffle = shuffle;
    int right = 0;
    bool weighted = false;
    std::vector<std::optional<std::pair<std::string, std::string>>> answerPictures;
    bool anyAnswerPicture = false;
    for (size_t k = 0; k < answers.size(); ++k) {
        const auto& [fraction, answer] = answers[k];
        // Moodle gives the share of the mark in percent. 100 is right, between 0 and 100 is
        // partial credit, and 0 or less is treated as plainly wrong. Two answers of 50 set
        // `weighted` and refuse the question below.
        if (fraction >= 100) {
            ++right;
            draft.Right = static_cast<int>(k);
        } else if (fraction > 0) {
            weighted = true;
        }
        const PlainText plain = PlainOf(answer);
        NoteFormatting(importer, line, plain.Formatting);
        const bool hasPicture = !answer.Files.empty() || !plain.Images.isEmpty();
        anyAnswerPicture = anyAnswerPicture || hasPicture;
        // One entry per answer, also for answers without a picture, so that index k here is answer
        // k below. An empty entry can mean no picture or one the program cannot show.
        answerPictures.push_back(hasPicture ? UsablePicture(plain.Images, answer.Files) : std::nullopt);
        draft.Answers << plain.Text;
    }
    // A question that allows several choices is still carried when exactly one answer is fully
    // right. One of single choice with no right answer goes on to Add, which has the more fitting
    // note.
    if (right > 1 || weighted || (!single && right != 1)) {
        importer.NotCarried(line, QStringLiteral("several right or weighted answers; the exam has one right answer"),
                            QStringLiteral("несколько верных или взвешенных ответов; в экзамене верный ответ один"));
        return;
    }
    if (feedback)
        importer.Note(line, QStringLiteral("feedback is not carried"), QStringLiteral("отзывы не перенесены"));
    const PlainText plain = PlainOf(question);
    NoteFormatting(importer, line, plain.Formatting);
    draft.Text = plain.Text;
    // Pictures the text shows come first, then attached files it does not mention, so the one that
    // gets carried is the one the author placed in the text where there is any.
    QStringList pictures = plain.Images;
    for (const auto& [name, bytes] : question.Files)
        if (!pictures.contains(name))
            pictures << name;
    // Picture answers: every answer with a picture the program shows, no picture in the question.
    if (anyAnswerPicture) {
        // All or nothing: with three usable pictures for four answers none is carried, because the
        // picture form needs a P line for each answer. The answers then fall back to their text.
        const bool all =
            pictures.isEmpty() && answers.size() <= static_cast<size_t>(MostPictureQuestionAnswers) &&
            std::all_of(answerPictures.begin(), answerPictures.end(), [](const auto& p) { return p.has_value(); });
        if (all) {
            for (auto& picture : answerPictures)
                draft.AnswerPictures.push_back(std::move(*picture));
        } else {
            // An empty entry does not tell an answer without a picture from one with an unusable
            // picture, so the files and the text are looked at again and the former gets no note.
            for (size_t k = 0; k < answerPictures.size(); ++k)
                if (answerPictures[k] || !answers[k].second.Files.empty() ||
                    !PlainOf(answers[k].second).Images.isEmpty())
                    importer.Note(line,
                                  QStringLiteral("the picture of answer %1 is not carried: picture answers need one "
                                                 "picture the program shows for each of at most %2 answers, and none "
                                                 "in the question")
                                      .arg(k + 1)
                                      .arg(MostPictureQuestionAnswers),
                                  QStringLiteral("картинка ответа %1 не перенесена: ответы-картинки требуют по одной "
                                                 "картинке, которую показывает программа, у каждого из не более %2 "
                                                 "ответов и ни одной в вопросе")
                                      .arg(k + 1)
                                      .arg(MostPictureQuestionAnswers));
        }
    }
    if (!pictures.isEmpty()) {
        const QString first = pictures.first();
        const auto file =
            std::find_if(question.Files.begin(), question.Files.end(), [&](const auto& f) { return f.first == first; });
        bool ok = false;
        const std::string name = ToCp1251(first, &ok);
        // The missing file is handled first for its own note, and because the later branches read
        // through `file`.
        if (file == question.Files.end() || file->second.isEmpty())
            importer.Note(line, QStringLiteral("the picture %1 is not in the file").arg(first),
                          QStringLiteral("картинки %1 нет в файле").arg(first));
        else if (!ShownPicture(first) || !ok || EntryFileName(name) != name || name.size() <= LongestNoPictureName)
            importer.Note(line,
                          QStringLiteral("the picture %1 is not carried: the program shows BMP, ICO, JPEG, "
                                         "PNG, GIF, WMF and EMF under plain file names")
                              .arg(first),
                          QStringLiteral("картинка %1 не перенесена: программа показывает BMP, ICO, JPEG, PNG, GIF, "
                                         "WMF и EMF с простыми именами файлов")
                              .arg(first));
        else {
            // Not final yet: Add still takes the picture away when the question has five answers.
            draft.Picture = name;
            draft.PictureBytes.assign(file->second.constData(), static_cast<size_t>(file->second.size()));
        }
        if (pictures.size() > 1)
            importer.Note(line, QStringLiteral("only the first picture of the question is carried"),
                          QStringLiteral("перенесена только первая картинка вопроса"));
    }
    importer.Add(std::move(draft));
}

void ImportMoodleXml(Importer& importer, std::string_view bytes) {
    // The bytes go in undecoded, unlike those of GIFT and Aiken: the XML reader finds the encoding
    // itself, from the byte order mark or the XML declaration.
    QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("quiz"))
        throw KavroError("no <quiz> element: this is no Moodle XML file");
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("question"))
            MoodleQuestion(importer, xml);
        else
            xml.skipCurrentElement();
    }
    // readNextStartElement answers false for a parse error just as for the end of the quiz.
    // Without this check a file cut off in the middle would pass as a shorter exam; throwing drops
    // the questions read so far.
    if (xml.hasError())
        throw KavroError(ToCp1251(
            QStringLiteral("line %1: the XML does not parse: %2").arg(xml.lineNumber()).arg(xml.errorString())));
}

} // namespace

// Looks for XML at the start, then for the signs of the two text formats in the whole source. A
// brace anywhere rules out Aiken, even beside an "ANSWER:", because GIFT keeps its answers in
// braces. GIFT is also the answer when nothing matches.
ImportFormat GuessImportFormat(std::string_view bytes) {
    std::string_view start = bytes.substr(0, 512);
    // The mark stands before "<?xml" and would hide it; blanks and line ends after it are skipped
    // for the same reason.
    if (start.starts_with("\xEF\xBB\xBF"))
        start.remove_prefix(3);
    while (!start.empty() &&
           (start.front() == ' ' || start.front() == '\r' || start.front() == '\n' || start.front() == '\t'))
        start.remove_prefix(1);
    if (start.starts_with("<?xml") || start.starts_with("<quiz"))
        return ImportFormat::MoodleXml;
    const bool braces = bytes.find('{') != std::string_view::npos;
    return !braces && bytes.find("ANSWER:") != std::string_view::npos ? ImportFormat::Aiken : ImportFormat::Gift;
}

ImportedExam ImportQuestions(std::string_view bytes, ImportFormat format) {
    Importer importer;
    switch (format) {
    case ImportFormat::Gift:
        ImportGift(importer, Unicode(bytes));
        break;
    case ImportFormat::Aiken:
        ImportAiken(importer, Unicode(bytes));
        break;
    case ImportFormat::MoodleXml:
        ImportMoodleXml(importer, bytes);
        break;
    }
    // Reached when the reader came through without an error. Even if no question was kept, the
    // notes explain why.
    return importer.Finish();
}

} // namespace kavro
