#include "Exports.h"

#include "results/CsvCells.h"

#include <QCoreApplication>
#include <QFile>
#include <map>
#include <xlsxwriter.h>

namespace kavro::results {

namespace {

// A spreadsheet takes a column of one format as dates: the moment where it is known, and the day
// beside it for every run.
QStringList RowTexts(const ResultRow& row) {
    return {IsoWhen(row),
            row.Date.toString(Qt::ISODate),
            row.Group,
            row.Name,
            row.Subject,
            QString::number(row.Questions),
            QString::number(row.Right),
            QString::number(row.Wrong),
            QString::number(row.DontKnow),
            QString::number(row.NotAnswered),
            row.HasPercent ? QString::number(row.Percent) : QString(),
            GradeText(row),
            row.Report,
            SourceText(row)};
}

// Per subject, per question: the figures of every run of that subject.
std::map<QString, std::vector<QuestionFigures>> SubjectQuestions(const std::vector<ResultRow>& rows) {
    std::map<QString, std::vector<QuestionFigures>> out;
    const std::vector<const ResultRow*> all = Pointers(rows);
    for (const ResultRow& row : rows)
        if (!out.count(row.Subject))
            out[row.Subject] = PerQuestion(all, row.Subject);
    return out;
}

} // namespace

QString IsoWhen(const ResultRow& row) {
    if (!row.Time)
        return {};
    // Local time carries no offset in its ISO form; the same moment at its offset does.
    const QDateTime local(row.Date, *row.Time);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray RunsCsv(const std::vector<ResultRow>& rows) {
    QByteArray out(Utf8ByteOrderMark.data(), static_cast<qsizetype>(Utf8ByteOrderMark.size()));
    QStringList titles = ColumnTitles();
    titles.insert(1, QCoreApplication::translate("Results", "Date"));
    out += CsvLine(titles);
    for (const ResultRow& row : rows)
        out += CsvLine(RowTexts(row));
    return out;
}

QString WriteXlsx(const std::vector<ResultRow>& rows, const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows are written in order: memory stays flat for a year of runs
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return QCoreApplication::translate("Results", "cannot create %1").arg(path);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* dateOnly = workbook_add_format(book);
    format_set_num_format(dateOnly, "yyyy-mm-dd");

    const auto text = [](lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const QString& value, lxw_format* f) {
        // worksheet_write_string never makes a formula: a name beginning with "=" stays a name.
        worksheet_write_string(sheet, r, c, value.toUtf8().constData(), f);
    };
    lxw_worksheet* runs =
        workbook_add_worksheet(book, QCoreApplication::translate("Results", "Runs").toUtf8().constData());
    const QStringList titles = ColumnTitles();
    for (qsizetype c = 0; c < titles.size(); ++c)
        text(runs, 0, static_cast<lxw_col_t>(c), titles[c], bold);
    worksheet_set_column(runs, 0, 0, 19, nullptr);
    worksheet_set_column(runs, 1, 3, 24, nullptr);
    lxw_row_t r = 1;
    for (const ResultRow& row : rows) {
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
        if (row.HasPercent)
            worksheet_write_number(runs, r, 9, row.Percent, nullptr);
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
    r = 1;
    for (const auto& [subject, figures] : SubjectQuestions(rows)) {
        for (size_t q = 0; q < figures.size(); ++q) {
            const QuestionFigures& f = figures[q];
            const int answered = f.Right + f.Wrong + f.DontKnow;
            text(questions, r, 0, subject, nullptr);
            worksheet_write_number(questions, r, 1, static_cast<double>(q + 1), nullptr);
            worksheet_write_number(questions, r, 2, f.Right, nullptr);
            worksheet_write_number(questions, r, 3, f.Wrong, nullptr);
            worksheet_write_number(questions, r, 4, f.DontKnow, nullptr);
            if (answered > 0)
                worksheet_write_number(questions, r, 5, 100.0 * f.Right / answered, nullptr);
            ++r;
        }
    }
    const lxw_error error = workbook_close(book);
    return error == LXW_NO_ERROR ? QString()
                                 : QCoreApplication::translate("Results", "cannot write %1: %2")
                                       .arg(path, QString::fromUtf8(lxw_strerror(error)));
}

} // namespace kavro::results
