#pragma once
// Record players of the two metafile formats, over the shared GDI canvas.

#include "pictures/GdiCanvas.h"
#include "pictures/MetafileBytes.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kavro::metafile {

/// Where a metafile draws: its frame in reference-device units and the size it is meant to have.
struct MetafileLayout {
    QRectF Frame;   ///< reference-device units; the output rectangle shows exactly this
    QSizeF Natural; ///< pixels at 96 per inch
    QSizeF PixelsPerMm{96 / 25.4, 96 / 25.4};
};

bool IsWmf(ByteView bytes);
bool IsEmf(ByteView bytes);

/// The layout of a WMF (placeable or plain); nothing when the header is damaged or nothing is drawn.
std::optional<MetafileLayout> WmfLayout(ByteView bytes);
std::optional<MetafileLayout> EmfLayout(ByteView bytes);

/// Plays every record onto the canvas; throws MetafileDamaged on a record that does not fit.
void PlayWmf(ByteView bytes, GdiCanvas& canvas, const MetafileLayout& layout);
void PlayEmf(ByteView bytes, GdiCanvas& canvas, const MetafileLayout& layout);

} // namespace kavro::metafile
