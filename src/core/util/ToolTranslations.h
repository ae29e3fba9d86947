#pragma once
// The teachers' tools speak the interface's language: their own words from the translation built into
// them (resource ":/i18n/<name>_<language>.qm") and Qt's from its installed translations.

#include <QString>

namespace kavro {

/// Installs the tool's translation and Qt's for the current locale, in place of those installed before;
/// true when the tool has its own words in that language (none for English, the source language).
bool InstallToolTranslations(const QString& name);

} // namespace kavro
