#pragma once
// Reads RTF files back with Debian's unrtf, as an independent reader of what the writer produced.

#include <QString>

namespace kavro::test {

/// The text of the RTF file as unrtf reads it, in Unicode with "\n" line ends (unrtf's own header
/// lines dropped). Empty when unrtf could not be run.
QString UnrtfText(const QString& rtfPath);

/// unrtf's HTML rendering of the file (fonts, sizes, styles and colours as tags), with its numeric
/// character references decoded to Unicode.
QString UnrtfHtml(const QString& rtfPath);

} // namespace kavro::test
