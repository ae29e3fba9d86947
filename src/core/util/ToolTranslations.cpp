/*
 * Loads a tool's own translation and Qt's for the current locale and installs those found.
 */
#include "util/ToolTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kavro {

bool InstallToolTranslations(const QString& name) {
    static QTranslator own, qt;
    // The translators are static and reused, so both come out first; a language without a file
    // then leaves none installed.
    QCoreApplication::removeTranslator(&own);
    QCoreApplication::removeTranslator(&qt);
    const bool found = own.load(QLocale(), name, QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (found)
        QCoreApplication::installTranslator(&own);
    if (qt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    return found;
}

} // namespace kavro
