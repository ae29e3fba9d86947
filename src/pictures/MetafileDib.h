#pragma once
// Device-independent bitmaps as metafiles embed them (header, colour table, pixel rows).

#include "pictures/MetafileBytes.h"

#include <QImage>

namespace kavro::metafile {

/// The bitmap of a header (with its colour table) and separate pixel rows; null when damaged,
/// unsupported (compressed, palette-indexed colours) or larger than the rows that are present.
QImage DecodeDib(ByteView header, ByteView bits);

/// A packed bitmap: header, colour table and rows back to back, as WMF records carry it.
QImage DecodePackedDib(ByteView packed);

} // namespace kavro::metafile
