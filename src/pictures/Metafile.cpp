/*
 * Tells whether bytes are a metafile, works out its size on screen and draws it into an image.
 * Both sizing and drawing start from the layout read from the header; drawing then fits an output
 * size to the frame, builds the transform from frame to pixels and hands a canvas to the player of
 * the format. MetafileDamaged thrown by the readers ends here as false, an empty size or a null
 * image.
 */
#include "pictures/Metafile.h"

#include "pictures/MetafilePlayers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <new>

namespace kavro {
namespace {

using namespace metafile;

// Larger requests are cut down: a picture view never needs more, and the allocation stays bounded.
constexpr int MaxSide = 8192;
constexpr int MaxNaturalSide = 4096;

// Whatever is not recognised as EMF is tried as WMF, whose reader answers nothing for a bad
// header.
std::optional<MetafileLayout> Layout(ByteView bytes) {
    if (IsEmf(bytes))
        return EmfLayout(bytes);
    return WmfLayout(bytes);
}

QSize FitSize(QSizeF frame, QSize requested) {
    if (requested.width() <= 0 || requested.height() <= 0) {
        QSizeF natural = frame;
        // Scales both sides alike: 8192 by 2048 gives 2 and becomes 4096 by 1024.
        double over = std::max(natural.width(), natural.height()) / MaxNaturalSide;
        if (over > 1)
            natural /= over;
        return QSize(std::max(1, int(std::lround(natural.width()))), std::max(1, int(std::lround(natural.height()))));
    }
    requested = requested.boundedTo(QSize(MaxSide, MaxSide));
    // The tighter side decides: a frame of 200 by 100 in 300 by 300 scales by 1.5 to 300 by 150.
    // The clamps keep a very thin frame at least one pixel wide.
    double scale = std::min(requested.width() / frame.width(), requested.height() / frame.height());
    return QSize(std::clamp(int(std::lround(frame.width() * scale)), 1, requested.width()),
                 std::clamp(int(std::lround(frame.height() * scale)), 1, requested.height()));
}

} // namespace

bool IsMetafile(const std::string& bytes) {
    ByteView view(bytes);
    try {
        return IsEmf(view) || IsWmf(view);
    } catch (const MetafileDamaged&) {
        return false;
    }
}

QSize MetafileFrameSize(const std::string& bytes) {
    try {
        auto layout = Layout(ByteView(bytes));
        if (!layout)
            return {};
        return FitSize(layout->Natural, QSize());
    } catch (const MetafileDamaged&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QImage RenderMetafile(const std::string& bytes, QSize requested, Qt::AspectRatioMode mode) {
    ByteView view(bytes);
    try {
        auto layout = Layout(view);
        if (!layout || layout->Frame.isEmpty())
            return {};
        QSize size = mode == Qt::IgnoreAspectRatio && !requested.isEmpty()
                         ? requested.boundedTo(QSize(MaxSide, MaxSide))
                         : FitSize(requested.isEmpty() ? layout->Natural : layout->Frame.size(),
                                   requested.isEmpty() ? QSize() : requested);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        image.fill(Qt::transparent);
        QRectF frame = layout->Frame;
        double sx = size.width() / frame.width(), sy = size.height() / frame.height();
        // Moves the frame's corner to the image's origin. A frame starting at 100 and 200 wide,
        // shown on 400 pixels, gets scale 2 and shift -200.
        QTransform reference(sx, 0, 0, sy, -frame.x() * sx, -frame.y() * sy);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        GdiCanvas canvas(&painter, reference, QRectF(QPointF(), QSizeF(size)), layout->PixelsPerMm);
        if (IsEmf(view))
            PlayEmf(view, canvas, *layout);
        else
            PlayWmf(view, canvas, *layout);
        // Painting must be over before the image is handed out.
        painter.end();
        return image;
    } catch (const MetafileDamaged&) {
        // Damage found while playing also discards what was already drawn.
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace kavro
