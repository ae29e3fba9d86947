/*
 * Converts between what the editor's fields and dialogs work with (Unicode text, QFont, QColor)
 * and the Windows-1251 values of an exam's keys, and picks the Russian or English words for
 * labels. For characters the code page lacks, one function finds them and another proposes a plain
 * spelling. The functions keep nothing between calls.
 */
#include "EditorTexts.h"

#include "files/TextLines.h"
#include "texts/Cp1251.h"

#include "files/FontSpec.h"
#include "gui/widgets/FontConvert.h"
#include "util/KavroError.h"

#include <QLocale>
#include <cstdio>

namespace kavro::editor {

bool RussianInterface() {
    return QLocale().language() == QLocale::Russian;
}

QString KeyLabel(const ExamKey& key) {
    return QString::fromUtf8(RussianInterface() ? key.LabelRu : key.LabelEn);
}

QString KeyHelp(const ExamKey& key) {
    return QString::fromUtf8(RussianInterface() ? key.HelpRu : key.HelpEn);
}

QString GroupLabel(KeyGroup group) {
    return QString::fromUtf8(RussianInterface() ? GroupLabelRu(group) : GroupLabelEn(group));
}

QString MultiLineShown(std::string_view value) {
    // The break marks are decoded while the value is still bytes; the line ends are brought to a
    // bare "\n" after that.
    QString shown = FromCp1251(DecodeLineBreaks(value));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

bool TypedToCp1251(const QString& text, std::string& bytes) {
    bool ok = true;
    // bytes is overwritten even when the result is false, so a caller must look at the result
    // before using it.
    bytes = ToCp1251(text, &ok);
    return ok;
}

} // namespace kavro::editor

namespace kavro::editor {

std::string FontValue(const QFont& chosen, std::string_view current) {
    FontSpec spec;
    try {
        FontFromText(current, spec);
    } catch (const KavroError&) {
        // A broken value keeps what it gave before the bad field; the dialog's choice replaces the rest.
    }
    spec.Name = ToCp1251(chosen.family());
    spec.Style = static_cast<uint8_t>((chosen.bold() ? FontSpec::Bold : 0) | (chosen.italic() ? FontSpec::Italic : 0) |
                                      (chosen.underline() ? FontSpec::Underline : 0) |
                                      (chosen.strikeOut() ? FontSpec::StrikeOut : 0));
    // pointSize() is -1 for a font sized in pixels; the size read from current stays then.
    if (chosen.pointSize() > 0)
        spec.Size = chosen.pointSize();
    return spec.Name + "," + std::to_string(spec.Style) + "," + std::to_string(spec.Charset) + "," +
           std::to_string(spec.Color) + "," + std::to_string(spec.Pitch) + "," + std::to_string(spec.Size);
}

QFont FontOfValue(std::string_view value) {
    FontSpec spec;
    try {
        FontFromText(value, spec);
    } catch (const KavroError&) {
    }
    return ToQFont(spec);
}

std::string ColourValue(const QColor& chosen) {
    char text[16];
    // Blue comes first: red 255, green 128, blue 0 gives "$000080FF". With two digits for each
    // part the text takes 10 bytes with its terminator.
    std::snprintf(text, sizeof text, "$00%02X%02X%02X", chosen.blue(), chosen.green(), chosen.red());
    return text;
}

QColor ColourOfValue(std::string_view value, const QColor& fallback) {
    int32_t colour = 0;
    // A set top byte marks a value that is not plain blue, green and red, so it goes to the
    // fallback too.
    if (value.empty() || !ParseInteger(value, colour) || (static_cast<uint32_t>(colour) & 0xFF000000u) != 0)
        return fallback;
    // Red is the lowest byte: $000080FF gives red 255, green 128, blue 0, the reverse of
    // ColourValue.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QList<char32_t> UnwritableCharacters(const QString& text) {
    QList<char32_t> found;
    // Going by code points keeps a character outside the basic plane whole instead of testing its
    // two surrogates apart.
    for (char32_t c : text.toUcs4()) {
        bool ok = true;
        ToCp1251(QString::fromUcs4(&c, 1), &ok);
        if (!ok && !found.contains(c))
            found.push_back(c);
    }
    return found;
}

QString ReplacementFor(char32_t c) {
    static const char* const superscripts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // Superscript 1, 2 and 3 lie in Latin-1, away from the other digits, so the range below does
    // not cover them.
    if (c == 0xB9 || c == 0xB2 || c == 0xB3)
        return QStringLiteral("^") + QLatin1String(superscripts[c == 0xB9 ? 1 : c == 0xB2 ? 2 : 3]);
    if (c >= 0x2070 && c <= 0x2079)
        return QStringLiteral("^") + QLatin1String(superscripts[c - 0x2070]);
    if (c >= 0x2080 && c <= 0x2089)
        return QStringLiteral("_") + QLatin1String(superscripts[c - 0x2080]);
    // Greek letters by their names, as physics and mathematics read them aloud.
    static const char* const greek[] = {"alpha",   "beta", "gamma", "delta",  "epsilon", "zeta", "eta",
                                        "theta",   "iota", "kappa", "lambda", "mu",      "nu",   "xi",
                                        "omicron", "pi",   "ro",    "",       "sigma",   "tau",  "upsilon",
                                        "phi",     "chi",  "psi",   "omega"};
    // The table is indexed by distance from alpha: 0x3C1 is entry 16, "ro". Entry 17 is empty
    // because 0x3C2 is the final sigma, handled next; the capitals have an unassigned code at that
    // place, which ends with no replacement.
    if (c >= 0x3B1 && c <= 0x3C9 && greek[c - 0x3B1][0] != '\0')
        return QLatin1String(greek[c - 0x3B1]);
    if (c == 0x3C2)
        return QStringLiteral("sigma");
    if (c >= 0x391 && c <= 0x3A9 && greek[c - 0x391][0] != '\0') {
        QString name = QLatin1String(greek[c - 0x391]);
        name[0] = name[0].toUpper();
        return name;
    }
    switch (c) {
    case 0x2248:
        return QStringLiteral("~");
    case 0x2264:
        return QStringLiteral("<=");
    case 0x2265:
        return QStringLiteral(">=");
    case 0x2260:
        return QStringLiteral("<>");
    case 0xD7:
        return QStringLiteral("x");
    case 0xF7:
        return QStringLiteral(":");
    case 0x2212:
        return QStringLiteral("-");
    case 0x221A:
        return QStringLiteral("sqrt");
    case 0x221E:
        return QStringLiteral("inf");
    case 0xBD:
        return QStringLiteral("1/2");
    case 0xBC:
        return QStringLiteral("1/4");
    case 0xBE:
        return QStringLiteral("3/4");
    case 0x2032:
        return QStringLiteral("'");
    case 0x2033:
        return QStringLiteral("\"");
    default:
        return {};
    }
}

} // namespace kavro::editor
