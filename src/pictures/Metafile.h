#pragma once
// Metafile pictures (WMF, placeable or plain, and EMF) decoded into images for the picture views.

#include <QImage>
#include <QSize>

#include <string>

namespace kavro {

/// True when the bytes begin with a readable WMF or EMF header.
bool IsMetafile(const std::string& bytes);

/// The size the metafile's frame is meant to have on screen, in pixels at 96 per inch;
/// an empty size when the header cannot be read.
QSize MetafileFrameSize(const std::string& bytes);

/// The metafile drawn on a transparent image of the largest size within `requested` that keeps the
/// frame's aspect ratio (the frame's own size when `requested` is empty); with Qt::IgnoreAspectRatio the
/// frame is stretched over all of `requested`. A damaged or truncated metafile gives a null image.
QImage RenderMetafile(const std::string& bytes, QSize requested, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

} // namespace kavro
