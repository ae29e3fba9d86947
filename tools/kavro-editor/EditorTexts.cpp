/*
 * Picks the Russian or the English words of the key table by Qt's default locale, asked again at
 * each call, and converts field text between Windows-1251 bytes and QString.
 */
#include "EditorTexts.h"

#include "files/TextLines.h"
#include "texts/Cp1251.h"

#include <QLocale>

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
    QString shown = FromCp1251(DecodeLineBreaks(value));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

// `bytes` is overwritten even when the answer is false, so callers test the answer first.
bool TypedToCp1251(const QString& text, std::string& bytes) {
    bool ok = true;
    bytes = ToCp1251(text, &ok);
    return ok;
}

} // namespace kavro::editor
