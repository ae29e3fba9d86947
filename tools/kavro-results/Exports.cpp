/*
 * Turns the runs into CSV bytes and Excel workbooks, and puts files in place whole or not at all.
 * The workbook writers, WriteBytesWhole and the class sheet all go through WriteWholeOrNothing,
 * which lets a callback fill a temporary file, checks it, flushes it to disk and renames it over
 * the target. The CSV and workbook forms share ItemValues and SummaryValues, so a change of column
 * order there reaches both and must be matched in the titles. Functions that write a file return
 * an empty text on success, else the message to show.
 */
#include "Exports.h"

#include "results/CsvCells.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <unistd.h>
#include <xlsxwriter.h>

namespace kavro::results {

namespace {

// Per subject, per question: the figures of every run of that subject.
std::map<QString, std::vector<QuestionFigures>> SubjectQuestions(const std::vector<ResultRow>& rows) {
    std::map<QString, std::vector<QuestionFigures>> out;
    const std::vector<const ResultRow*> all = Pointers(rows);
    // PerQuestion already goes over all runs, so it is called once per subject, at the first run
    // that has it. The map then yields the subjects in string order, whatever the order of the
    // rows.
    for (const ResultRow& row : rows)
        if (!out.count(row.Subject))
            out[row.Subject] = PerQuestion(all, row.Subject);
    return out;
}

// One subject with its analysed items, kept in a vector so that the order of SubjectTitles
// survives into the exports.
struct SubjectItems {
    QString Subject;
    std::vector<ItemFigures> Items;
};

std::vector<SubjectItems> ItemsPerSubject(const std::vector<ResultRow>& rows, const ChoicesOf& choices) {
    const std::vector<const ResultRow*> all = Pointers(rows);
    std::vector<SubjectItems> out;
    for (const QString& subject : SubjectTitles(rows))
        out.push_back({subject, AnalyseItems(all, subject, choices)});
    return out;
}

// A share of `count` in `of`, as a percentage with one decimal; none when `of` is 0.
std::optional<double> Percentage(int count, int of) {
    // 1 of 3 gives 33.3, and 0 of 5 gives 0, while 0 of 0 gives no value, so that an empty cell is
    // not mistaken for a real zero.
    return of > 0 ? std::optional<double>(Rounded(100.0 * count / of, 1)) : std::nullopt;
}

// The cells of an item's line after its subject: numbers, or none for a share of nothing.
std::vector<std::optional<double>> ItemValues(const ItemFigures& item) {
    // Two different bases: the share of right answers is of the runs that reached the item, the
    // share of each choice is of `Reports`. The choices come last because their number is that of
    // `Chosen`, so the length of the result follows the item.
    std::vector<std::optional<double>> values{
        item.Question, item.Reached, Percentage(item.Right, item.Reached),
        item.Discrimination ? std::optional<double>(Rounded(*item.Discrimination, 2)) : std::nullopt, item.Reports};
    for (const int chosen : item.Chosen)
        values.push_back(Percentage(chosen, item.Reports));
    return values;
}

// Eleven values: two counts, three averages and six grades from 5 down to 0, where 1 stands for
// not graded and 0 for not finished. The averages are left out when nothing was scored, but a
// grade nobody got is a true 0.
std::vector<std::optional<double>> SummaryValues(const SummaryFigures& s) {
    std::vector<std::optional<double>> values{s.Runs, s.Scored};
    for (const double v : {s.Mean, s.Median, s.StandardDeviation})
        values.push_back(s.Scored > 0 ? std::optional<double>(Rounded(v, 1)) : std::nullopt);
    for (const int grade : {5, 4, 3, 2, 1, 0}) {
        const auto found = s.Grades.find(grade);
        values.push_back(found == s.Grades.end() ? 0 : found->second);
    }
    return values;
}

// Texts as inert cells, then numbers as numbers (an empty field for none), then texts again.
QByteArray FieldsLine(const QStringList& before, const std::vector<std::optional<double>>& numbers,
                      const QStringList& after = {}) {
    // A missing number still adds an empty field; dropping it would shift every later field one
    // column to the left.
    std::vector<QByteArray> fields;
    for (const QString& text : before)
        fields.push_back(CsvCell(text));
    for (const std::optional<double>& number : numbers)
        fields.push_back(number ? CsvNumber(*number) : QByteArray());
    for (const QString& text : after)
        fields.push_back(CsvCell(text));
    return CsvFields(fields);
}

void WriteText(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const QString& value, lxw_format* f) {
    // worksheet_write_string never makes a formula: a name beginning with "=" stays a name.
    worksheet_write_string(sheet, r, c, value.toUtf8().constData(), f);
}

// A missing value leaves its cell unwritten but keeps its column: with `first` at 2, the value at
// index 3 goes to column 5 whether or not those before it exist.
void WriteValues(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t first, const std::vector<std::optional<double>>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i])
            worksheet_write_number(sheet, r, static_cast<lxw_col_t>(first + i), *values[i], nullptr);
}

// The titles fill row 0, so callers start their data at row 1.
lxw_worksheet* TitledSheet(lxw_workbook* book, const QString& name, const QStringList& titles, lxw_format* bold) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    for (qsizetype c = 0; c < titles.size(); ++c)
        WriteText(sheet, 0, static_cast<lxw_col_t>(c), titles[c], bold);
    return sheet;
}

// Group and subject take columns 0 and 1, which is why the values start at column 2.
void WriteSummarySheet(lxw_workbook* book, const std::vector<ResultRow>& rows, lxw_format* bold) {
    lxw_worksheet* sheet = TitledSheet(book, QCoreApplication::translate("Results", "Summary"), SummaryTitles(), bold);
    worksheet_set_column(sheet, 0, 1, 24, nullptr);
    lxw_row_t r = 1;
    for (const SummaryFigures& s : Summaries(Pointers(rows))) {
        WriteText(sheet, r, 0, s.Group, nullptr);
        WriteText(sheet, r, 1, s.Subject, nullptr);
        WriteValues(sheet, r, 2, SummaryValues(s));
        ++r;
    }
}

// An xlsx is a zip, whose last record (the end of its directory) is written last.
bool ZipLooksWhole(const QByteArray& tail) {
    // Without a zip comment this record is 22 bytes long, well inside the last 1024 bytes that
    // WriteWholeOrNothing hands over.
    return tail.contains(QByteArray("PK\x05\x06", 4));
}

// Closing assembles the file and frees the workbook, on failure too, so `book` and its sheets and
// formats must not be used afterwards.
QString Closed(lxw_workbook* book, const QString& path) {
    const lxw_error error = workbook_close(book);
    return error == LXW_NO_ERROR ? QString()
                                 : QCoreApplication::translate("Results", "cannot write %1: %2")
                                       .arg(path, QString::fromUtf8(lxw_strerror(error)));
}

} // namespace

// The workbooks themselves, written straight to `path`.
QString WriteXlsxFile(const std::vector<ResultRow>& rows, const QString& path);
QString WriteItemsXlsxFile(const std::vector<ResultRow>& rows, const ChoicesOf& choices, const QString& path);

QByteArray ItemsCsv(const std::vector<ResultRow>& rows, const ChoicesOf& choices) {
    // The byte order mark must come first, as it tells spreadsheets that the text is UTF-8.
    QByteArray out(Utf8ByteOrderMark.data(), static_cast<qsizetype>(Utf8ByteOrderMark.size()));
    out += CsvLine(ItemTitles());
    for (const SubjectItems& subject : ItemsPerSubject(rows, choices)) {
        for (const ItemFigures& item : subject.Items)
            out += FieldsLine({subject.Subject}, ItemValues(item), {NoteText(NoteOf(item))});
    }
    // An empty line separates the items from the summary, as the two tables in this one file have
    // different columns.
    out += "\r\n";
    out += CsvLine(SummaryTitles());
    for (const SummaryFigures& s : Summaries(Pointers(rows)))
        out += FieldsLine({s.Group, s.Subject}, SummaryValues(s));
    return out;
}

// `write` fills the file it is given and returns an empty text or an error; `looksWhole` judges
// the last bytes and may be empty, and then only a file of no length is refused. Until the rename
// nothing touches `path`, so on an earlier failure the file already there stays as it was.
QString WriteWholeOrNothing(const QString& path, const std::function<QString(const QString& temporary)>& write,
                            const std::function<bool(const QByteArray& tail)>& looksWhole) {
    const QFileInfo target(path);
    // For sheet.pdf and process 4711 this is .sheet.pdf.4711.part in the same directory. The same
    // directory keeps the rename within one file system, which it needs, and the process number
    // keeps two running programs apart.
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                              QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    // A crashed run that had the same process number may have left one behind.
    QFile::remove(temporary);
    QString error = write(temporary);
    // The writers know only the temporary name, which would mean nothing to the user.
    error.replace(temporary, path);
    const auto failed = [&](const QString& why) {
        return QCoreApplication::translate("Results", "cannot write %1: %2").arg(path, why);
    };
    if (error.isEmpty()) {
        QFile written(temporary);
        if (!written.open(QIODevice::ReadOnly)) {
            error = failed(written.errorString());
        } else {
            // A file of 5000 bytes is read from 3976 on; one shorter than 1024 bytes is read from
            // its start.
            written.seek(std::max<qint64>(0, written.size() - 1024));
            const QByteArray tail = written.readAll();
            // The sync comes before the rename: otherwise a power cut could leave the final name
            // pointing at data that never reached the disk.
            if (written.size() == 0 || (looksWhole && !looksWhole(tail)))
                error = failed(QCoreApplication::translate("Results", "the file was not written whole"));
            else if (::fsync(written.handle()) != 0)
                error = failed(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // The system call replaces an existing target in one step, where QFile::rename refuses when
    // the new name is taken.
    if (error.isEmpty() && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        error = failed(QString::fromLocal8Bit(std::strerror(errno)));
    if (!error.isEmpty())
        QFile::remove(temporary);
    return error;
}

// Passes no check of the tail, because the size is compared with `bytes` right here. Empty `bytes`
// end in an error, as WriteWholeOrNothing accepts no file of zero length.
QString WriteBytesWhole(const QString& path, const QByteArray& bytes) {
    return WriteWholeOrNothing(path, [&bytes](const QString& temporary) {
        QFile file(temporary);
        // Each step is checked: a buffered write that the disk refuses only shows at the flush.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
            file.size() != bytes.size())
            return QCoreApplication::translate("Results", "cannot write %1: %2").arg(temporary, file.errorString());
        return QString();
    });
}

QString WriteItemsXlsx(const std::vector<ResultRow>& rows, const ChoicesOf& choices, const QString& path) {
    return WriteWholeOrNothing(
        path, [&](const QString& temporary) { return WriteItemsXlsxFile(rows, choices, temporary); }, ZipLooksWhole);
}

QString WriteItemsXlsxFile(const std::vector<ResultRow>& rows, const ChoicesOf& choices, const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QCoreApplication::translate("Results", "cannot create %1").arg(path);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_worksheet* sheet = TitledSheet(book, QCoreApplication::translate("Results", "Items"), ItemTitles(), bold);
    worksheet_set_column(sheet, 0, 0, 30, nullptr);
    lxw_row_t r = 1;
    for (const SubjectItems& subject : ItemsPerSubject(rows, choices)) {
        for (const ItemFigures& item : subject.Items) {
            WriteText(sheet, r, 0, subject.Subject, nullptr);
            const std::vector<std::optional<double>> values = ItemValues(item);
            WriteValues(sheet, r, 1, values);
            // The note follows however many values the item has: five fixed ones and four choices
            // fill columns 1 to 9, and the note goes to column 10.
            WriteText(sheet, r, static_cast<lxw_col_t>(1 + values.size()), NoteText(NoteOf(item)), nullptr);
            ++r;
        }
    }
    WriteSummarySheet(book, rows, bold);
    return Closed(book, path);
}

// Gives an empty text for a run whose time is unknown; RunsCsv then still has the day in the next
// column.
QString IsoWhen(const ResultRow& row) {
    if (!row.Time)
        return {};
    // Local time carries no offset in its ISO form; the same moment at its offset does.
    const QDateTime local(row.Date, *row.Time);
    // Half past two in the afternoon, two hours ahead of UTC, ends in T14:30:00+02:00. The offset
    // is asked of this very moment, so summer and winter runs each get their own.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray RunsCsv(const std::vector<ResultRow>& rows) {
    QByteArray out(Utf8ByteOrderMark.data(), static_cast<qsizetype>(Utf8ByteOrderMark.size()));
    // A spreadsheet takes a column of one format as dates: the moment where it is known, and the day
    // beside it for every run.
    QStringList titles = ColumnTitles();
    // Goes to index 1 to match the second text of each line below; the two orders must change
    // together.
    titles.insert(1, QCoreApplication::translate("Results", "Date"));
    out += CsvLine(titles);
    for (const ResultRow& row : rows)
        out += FieldsLine({IsoWhen(row), row.Date.toString(Qt::ISODate), row.Group, row.Name, row.Subject},
                          {row.Questions, row.Right, row.Wrong, row.DontKnow, row.NotAnswered,
                           row.HasPercent ? std::optional<double>(row.Percent) : std::nullopt},
                          {GradeText(row), row.Report, SourceText(row)});
    return out;
}

QString WriteXlsx(const std::vector<ResultRow>& rows, const QString& path) {
    return WriteWholeOrNothing(
        path, [&](const QString& temporary) { return WriteXlsxFile(rows, temporary); }, ZipLooksWhole);
}

QString WriteXlsxFile(const std::vector<ResultRow>& rows, const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    // In this mode a row is flushed as soon as a later one is begun, so each sheet must be filled
    // from top to bottom and no cell of an earlier row can be written again.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows are written in order: memory stays flat for a year of runs
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return QCoreApplication::translate("Results", "cannot create %1").arg(path);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // Excel stores a date as a plain number; without such a format the cell would show that
    // number.
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* dateOnly = workbook_add_format(book);
    format_set_num_format(dateOnly, "yyyy-mm-dd");

    const auto text = WriteText;
    lxw_worksheet* runs =
        workbook_add_worksheet(book, QCoreApplication::translate("Results", "Runs").toUtf8().constData());
    const QStringList titles = ColumnTitles();
    for (qsizetype c = 0; c < titles.size(); ++c)
        text(runs, 0, static_cast<lxw_col_t>(c), titles[c], bold);
    worksheet_set_column(runs, 0, 0, 19, nullptr);
    worksheet_set_column(runs, 1, 3, 24, nullptr);
    lxw_row_t r = 1;
    for (const ResultRow& row : rows) {
        // A run without a time keeps midnight here, and the format chosen below hides it instead
        // of showing a time that nobody recorded.
        lxw_datetime when{row.Date.year(), row.Date.month(), row.Date.day(), 0, 0, 0};
        if (row.Time) {
            when.hour = row.Time->hour();
            when.min = row.Time->minute();
            when.sec = row.Time->second();
        }
        worksheet_write_datetime(runs, r, 0, &when, row.Time ? dateTime : dateOnly);
        text(runs, r, 1, row.Group, nullptr);
        text(runs, r, 2, row.Name, nullptr);
        text(runs, r, 3, row.Subject, nullptr);
        worksheet_write_number(runs, r, 4, row.Questions, nullptr);
        worksheet_write_number(runs, r, 5, row.Right, nullptr);
        worksheet_write_number(runs, r, 6, row.Wrong, nullptr);
        worksheet_write_number(runs, r, 7, row.DontKnow, nullptr);
        worksheet_write_number(runs, r, 8, row.NotAnswered, nullptr);
        // The cell stays empty rather than 0, so that averages made in the spreadsheet skip this
        // run.
        if (row.HasPercent)
            worksheet_write_number(runs, r, 9, row.Percent, nullptr);
        // A real grade is written as a number to sort and calculate with; the other states are
        // text, which such calculations leave out.
        if (row.Graded())
            worksheet_write_number(runs, r, 10, row.Grade, nullptr);
        else
            text(runs, r, 10, GradeText(row), nullptr);
        text(runs, r, 11, row.Report, nullptr);
        text(runs, r, 12, SourceText(row), nullptr);
        ++r;
    }

    lxw_worksheet* questions =
        workbook_add_worksheet(book, QCoreApplication::translate("Results", "Questions").toUtf8().constData());
    const QStringList questionTitles{
        QCoreApplication::translate("Results", "Subject"),    QCoreApplication::translate("Results", "Question"),
        QCoreApplication::translate("Results", "Right"),      QCoreApplication::translate("Results", "Wrong"),
        QCoreApplication::translate("Results", "Don't know"), QCoreApplication::translate("Results", "Right, %")};
    for (qsizetype c = 0; c < questionTitles.size(); ++c)
        text(questions, 0, static_cast<lxw_col_t>(c), questionTitles[c], bold);
    worksheet_set_column(questions, 0, 0, 30, nullptr);
    // Rows are counted per sheet, so the second one starts again below its titles.
    r = 1;
    for (const auto& [subject, figures] : SubjectQuestions(rows)) {
        for (size_t q = 0; q < figures.size(); ++q) {
            const QuestionFigures& f = figures[q];
            // Questions left unanswered are not in this base: 6 right, 3 wrong and 1 don't know
            // give 60 percent. With no answer at all the cell stays empty.
            const int answered = f.Right + f.Wrong + f.DontKnow;
            text(questions, r, 0, subject, nullptr);
            worksheet_write_number(questions, r, 1, static_cast<double>(q + 1), nullptr);
            worksheet_write_number(questions, r, 2, f.Right, nullptr);
            worksheet_write_number(questions, r, 3, f.Wrong, nullptr);
            worksheet_write_number(questions, r, 4, f.DontKnow, nullptr);
            if (const std::optional<double> share = Percentage(f.Right, answered))
                worksheet_write_number(questions, r, 5, *share, nullptr);
            ++r;
        }
    }
    WriteSummarySheet(book, rows, bold);
    return Closed(book, path);
}

} // namespace kavro::results
