/*
 * Builds a section 1 manual page as one roff string: title line, NAME, SYNOPSIS, DESCRIPTION, the
 * visible options, then the caller's further sections in their order. Paragraphs turns the
 * description and those sections from plain lines into roff requests, and Escaped keeps characters
 * of the text from being read as markup.
 */
#include "util/ManualPages.h"

namespace kavro {

namespace {

// Text as roff takes it: backslashes escaped, hyphens as minus signs (options must copy as typed), and a
// line that begins with a control character protected.
QString Escaped(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    // roff takes a line that opens with a dot or an apostrophe as a request; the zero-width \& in
    // front makes it text. Only the start of the string is looked at, which is why Paragraphs
    // passes its text line by line.
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// Qt's own help and version options describe themselves as a terminal's help does; a manual page says what
// they do.
QString ManualDescription(const QCommandLineOption& option) {
    if (option.names().contains(QLatin1String("help")))
        return QStringLiteral("Print a summary of the options on standard output, and end.");
    if (option.names().contains(QLatin1String("version")))
        return QStringLiteral("Print the program's name and version on standard output, and end.");
    return option.description();
}

// The lines "a", "b", an empty one and "  x" come out as a, .br, b, .PP, .nf, x, .fi.
void Paragraphs(QString& out, const QString& text) {
    bool first = true;
    bool literal = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const bool wantLiteral = line.startsWith(QLatin1String("  "));
        if (wantLiteral != literal) {
            out += wantLiteral ? QStringLiteral(".nf\n") : QStringLiteral(".fi\n");
            literal = wantLiteral;
        }
        // An empty line lacks the two blanks, so it has already closed a literal block above; a
        // line of two or more blanks stays in the block as an empty line.
        if (line.trimmed().isEmpty()) {
            out += literal ? QStringLiteral("\n") : QStringLiteral(".PP\n");
            first = true;
            continue;
        }
        if (!first && !literal)
            out += QStringLiteral(".br\n");
        out += Escaped(literal ? line.mid(2) : line) + QLatin1Char('\n');
        first = false;
    }
    // Without this, text ending in a literal block would leave line filling off for the rest of
    // the page.
    if (literal)
        out += QStringLiteral(".fi\n");
}

} // namespace

QString RenderManualPage(const ManualPage& page, const QString& version) {
    QString out;
    // One arg call fills all the places at once, so a "%2" inside the name is not replaced in
    // turn.
    out += QStringLiteral(".TH %1 1 \"\" \"%2 %3\" \"User Commands\"\n")
               .arg(page.Name.toUpper(), Escaped(page.Name), Escaped(version));
    out += QStringLiteral(".SH NAME\n") + Escaped(page.Name) + QStringLiteral(" \\- ") + Escaped(page.Summary) +
           QLatin1Char('\n');
    out += QStringLiteral(".SH SYNOPSIS\n");
    for (qsizetype i = 0; i < page.Synopsis.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(".br\n");
        out += Escaped(page.Synopsis[i]) + QLatin1Char('\n');
    }
    out += QStringLiteral(".SH DESCRIPTION\n");
    Paragraphs(out, page.Description);
    bool optionsShown = false;
    for (const QCommandLineOption& option : page.Options) {
        if (option.flags() & QCommandLineOption::HiddenFromHelp)
            continue;
        // The heading waits for the first visible option, so a page with none gets no empty
        // section.
        if (!optionsShown) {
            out += QStringLiteral(".SH OPTIONS\n");
            optionsShown = true;
        }
        QStringList names;
        for (const QString& name : option.names())
            names << QStringLiteral("\\fB%1\\fR")
                         .arg(Escaped((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
        QString head = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            head += QStringLiteral(" \\fI%1\\fR").arg(Escaped(option.valueName()));
        out += QStringLiteral(".TP\n") + head + QLatin1Char('\n') + Escaped(ManualDescription(option)) + QLatin1Char('\n');
    }
    for (const auto& [title, text] : page.Sections) {
        out += QStringLiteral(".SH ") + Escaped(title) + QLatin1Char('\n');
        Paragraphs(out, text);
    }
    return out;
}

} // namespace kavro
