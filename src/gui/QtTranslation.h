#pragma once
// Qt's own words (message-box buttons, file dialogs) in the language of the interface texts.

namespace kavro {

enum class QtLanguage { Russian, English };

/// Installs Qt's translation for `language` (English is Qt's own), replacing the one installed before.
/// A translation that is not installed on the machine leaves Qt's English words.
void UseQtTranslation(QtLanguage language);

/// The language last chosen by UseQtTranslation, or English when none was.
QtLanguage CurrentQtLanguage();

/// Windows' number of the Cyrillic character set, which a Russian language section names.
inline constexpr int CyrillicCharset = 204;

} // namespace kavro
