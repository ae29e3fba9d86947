/*
 * Builds CSV bytes from typed text in stages that call one another: characters are made visible, a
 * risky first character gets an apostrophe before it, the result is encoded as UTF-8 and quoted,
 * and the fields are joined into a line. Numbers bypass those stages and join through CsvFields,
 * so a minus sign gets no apostrophe. The functions share no state and need no order of calls.
 */
#include "CsvCells.h"

namespace kavro {

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString VisibleText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            // CR LF is one break, one blank.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            shown += u' ';
        } else if (c == u'\t') {
            shown += u' ';
        } else if (c < 0x20) {
            shown += QChar(char16_t(0x2400 + c));
        } else if (c == 0x7F) {
            shown += QChar(char16_t(0x2421));
        } else if (c >= 0x80 && c <= 0x9F) {
            shown += QChar(char16_t(0xFFFD));
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

QString InertCellText(const QString& text) {
    const QString shown = VisibleText(text);
    if (text.isEmpty())
        return shown;
    // The raw text decides, because in `shown` a leading tab or line break is already a blank and
    // would no longer be recognised.
    const char16_t first = text[0].unicode();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || IsControl(first))
        return u'\'' + shown;
    return shown;
}

QByteArray CsvCell(const QString& text) {
    QByteArray bytes = InertCellText(text).toUtf8();
    // A semicolon is the separator of spreadsheet programs set to a comma as the decimal mark.
    if (!bytes.contains(',') && !bytes.contains(';') && !bytes.contains('"'))
        return bytes;
    // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b".
    bytes.replace('"', QByteArrayLiteral("\"\""));
    return '"' + bytes + '"';
}

QByteArray CsvLine(const QStringList& cells) {
    QByteArray line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvCell(cells[i]);
    }
    line += "\r\n";
    return line;
}

QByteArray CsvNumber(double value) {
    return QByteArray::number(value, 'g', 12);
}

QByteArray CsvFields(const std::vector<QByteArray>& fields) {
    QByteArray line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += fields[i];
    }
    line += "\r\n";
    return line;
}

} // namespace kavro
