/*
 * Switches Qt's own texts between Russian and the built-in English by keeping at most one
 * translator installed.
 */
#include "gui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kavro {

namespace {

QTranslator* installed = nullptr;
QtLanguage current = QtLanguage::English;

} // namespace

void UseQtTranslation(QtLanguage language) {
    // The same words again: reloading them would only tell every widget that the language changed.
    if (installed && language == current)
        return;
    // Set before loading, so after a failed load it still says Russian; `installed` stays null,
    // and the next Russian request tries again.
    current = language;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // Qt's source texts are English, so removing the translator is enough.
    if (language == QtLanguage::English)
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        installed = translator;
    } else {
        delete translator;
    }
}

QtLanguage CurrentQtLanguage() {
    return current;
}

} // namespace kavro
