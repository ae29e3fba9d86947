/*
 * Turns a CSV class list into the lines of the examinee list, or raises a ClassListError that
 * carries the line and the reason. ReadClassList decodes the bytes, picks the separator from the
 * first line, finds the two columns in the header and then pulls records one by one from
 * NextRecord, which advances the caller's read position and line counter. The first fault ends the
 * reading, so no partial list is returned. ExamineeListText joins the rows unchecked and relies on
 * what the reading has refused.
 */
#include "exam/ClassList.h"

#include "files/ExamSource.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"

#include <QString>

namespace kavro {

namespace {

std::string Say(bool russian, const std::string& en, const std::string& ru) {
    return russian ? ru : en;
}

// Builds the text in UTF-8 for both the constructor and Describe.
std::string DescribeFault(ClassListError::Kind kind, int line, const std::string& detail, bool russian) {
    using Kind = ClassListError::Kind;
    const std::string at = (russian ? "строка " : "line ") + std::to_string(line) + ": ";
    switch (kind) {
    case Kind::Encoding:
        return at + detail;
    case Kind::NoHeader:
        return at + Say(russian, "the first row must name the columns: group,name (found \"" + detail + "\")",
                        "первая строка должна называть столбцы: group,name (найдено «" + detail + "»)");
    case Kind::Unwritable:
        return at + Say(russian,
                        detail + " cannot be written in Windows-1251, which the program reads: the list is not "
                                 "written",
                        detail + " нельзя записать в Windows-1251, которую читает программа: список не записан");
    case Kind::EmptyField:
        // The detail doubles as a key here: anything but exactly "group" gives the Russian message
        // about the name.
        return at + Say(russian, "the " + detail + " is empty",
                        detail == "group" ? std::string("группа не указана") : std::string("имя не указано"));
    case Kind::AtSign:
        return at + Say(russian, "\"@\" separates group and name in the examinee list: it cannot be part of them",
                        "«@» разделяет группу и имя в списке экзаменуемых: в них его быть не может");
    case Kind::OpenQuote:
        return at + Say(russian, "a quoted field never ends", "поле в кавычках не закрыто");
    case Kind::NoExaminees:
        return at +
               Say(russian, "no examinee after the header row", "после строки заголовков нет ни одного экзаменуемого");
    }
    return at;
}

// One record of CSV from `at`: fields split at `separator`, quotes "" inside quoted fields; `line`
// follows the line ends passed. Answers false at the end of the text.
bool NextRecord(std::string_view text, size_t& at, char separator, int& line, std::vector<std::string>& fields,
                int& recordLine) {
    fields.clear();
    if (at >= text.size())
        return false;
    recordLine = line;
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    while (at < text.size()) {
        const char c = text[at];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one: "Group ""A""" in quotes reads as Group "A".
                if (at + 1 < text.size() && text[at + 1] == '"') {
                    field += '"';
                    at += 2;
                    continue;
                }
                quoted = false;
                ++at;
                continue;
            }
            // A line break inside a field would end the examinee's line in the list.
            if (c == '\n') {
                ++line;
                // The LF becomes a blank and a CR is dropped, so a CR LF inside quotes leaves a
                // single blank.
                field += ' ';
            } else if (c != '\r') {
                field += c;
            }
            ++at;
            continue;
        }
        // A quote opens a quoted field only when nothing but blanks precedes it; in 5"B it is an
        // ordinary character. wasQuoted lets this happen once per field, and text after the
        // closing quote is appended.
        if (c == '"' && TrimBlanks(field).empty() && !wasQuoted) {
            field.clear();
            quoted = wasQuoted = true;
            ++at;
            continue;
        }
        if (c == separator) {
            fields.emplace_back(TrimBlanks(field));
            field.clear();
            wasQuoted = false;
            ++at;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF is passed as one line end, so the line number rises by one, not two.
            at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            ++line;
            break;
        }
        field += c;
        ++at;
    }
    // The text ran out inside quotes, so everything after the opening quote was swallowed into
    // this field.
    if (quoted)
        throw ClassListError(ClassListError::Kind::OpenQuote, recordLine);
    // The last field has no separator after it and is added here. An empty line therefore gives
    // one empty field, which ReadClassList skips as blank.
    fields.emplace_back(TrimBlanks(field));
    return true;
}

} // namespace

// The base class is initialised before the members, so the message is built from detail before it
// is moved into Detail. The base message is always the English one.
ClassListError::ClassListError(Kind kind, int line, std::string detail, std::string detailRussian)
    : KavroError(ToCp1251(QString::fromStdString(DescribeFault(kind, line, detail, false)))), What(kind), Line(line),
      Detail(std::move(detail)), DetailRussian(std::move(detailRussian)) {}

std::string ClassListError::Describe(bool russian) const {
    // Falls back to Detail for the kinds raised without a Russian one, such as the header text
    // that was found.
    return DescribeFault(What, Line, russian && !DetailRussian.empty() ? DetailRussian : Detail, russian);
}

std::vector<ClassListRow> ReadClassList(std::string_view csv) {
    DecodedSource decoded;
    // Rethrown as ClassListError, so a caller handles encoding faults like the others.
    try {
        decoded = DecodeSource(csv);
    } catch (const SourceEncodingError& e) {
        throw ClassListError(ClassListError::Kind::Encoding, e.Line, e.Describe(false), e.Describe(true));
    }
    // Checked before any record is read, so an unwritable character is reported ahead of faults on
    // earlier lines. Only the first entry is named.
    if (!decoded.Unwritable.empty()) {
        std::string named;
        for (char32_t c : decoded.Unwritable.front().Characters)
            named +=
                (named.empty() ? "" : ", ") + QString::fromUcs4(&c, 1).toStdString() + " (" + CodePointName(c) + ")";
        throw ClassListError(ClassListError::Kind::Unwritable, decoded.Unwritable.front().Line, named);
    }
    const std::string& text = decoded.Text;
    size_t at = 0;
    int line = 1;
    int recordLine = 1;
    std::vector<std::string> fields;
    const std::string_view firstLine = std::string_view(text).substr(0, text.find("\r\n"));
    // A comma in the header wins: "group;name" selects the semicolon, "group,name;x" the comma.
    // The choice holds for all rows.
    const char separator =
        firstLine.find(',') == std::string_view::npos && firstLine.find(';') != std::string_view::npos ? ';' : ',';
    if (!NextRecord(text, at, separator, line, fields, recordLine))
        throw ClassListError(ClassListError::Kind::NoHeader, 1, "");
    int groupColumn = -1;
    int nameColumn = -1;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Columns may stand in any order among others, in any letter case; when a name is
        // repeated, the first column counts.
        if (EqualsNoCase(fields[i], "group") && groupColumn < 0)
            groupColumn = static_cast<int>(i);
        else if (EqualsNoCase(fields[i], "name") && nameColumn < 0)
            nameColumn = static_cast<int>(i);
    }
    if (groupColumn < 0 || nameColumn < 0)
        throw ClassListError(ClassListError::Kind::NoHeader, 1, FromCp1251(firstLine).toStdString());

    std::vector<ClassListRow> examinees;
    while (NextRecord(text, at, separator, line, fields, recordLine)) {
        bool blank = true;
        for (const std::string& field : fields)
            blank = blank && field.empty();
        if (blank)
            continue;
        // A row shorter than the header yields an empty string here, which ends as an EmptyField
        // fault instead of an access past the end.
        const auto field = [&](int column) {
            return static_cast<size_t>(column) < fields.size() ? fields[static_cast<size_t>(column)] : std::string();
        };
        ClassListRow examinee{field(groupColumn), field(nameColumn), recordLine};
        if (examinee.Group.empty())
            throw ClassListError(ClassListError::Kind::EmptyField, recordLine, "group");
        if (examinee.Name.empty())
            throw ClassListError(ClassListError::Kind::EmptyField, recordLine, "name");
        if (examinee.Group.find('@') != std::string::npos || examinee.Name.find('@') != std::string::npos)
            throw ClassListError(ClassListError::Kind::AtSign, recordLine);
        examinees.push_back(std::move(examinee));
    }
    // When nothing follows the header, recordLine is still the header's 1; after blank rows it is
    // the line of the last one.
    if (examinees.empty())
        throw ClassListError(ClassListError::Kind::NoExaminees, recordLine);
    return examinees;
}

// Nothing is escaped: "@" was refused and line breaks inside fields were replaced while reading,
// so each examinee stays on one line with one "@". Rows built elsewhere must keep to the same
// rule. No rows give an empty text.
std::string ExamineeListText(const std::vector<ClassListRow>& examinees) {
    std::string out;
    for (const ClassListRow& e : examinees)
        out += e.Group + "@" + e.Name + "\r\n";
    return out;
}

} // namespace kavro
