// Text and raster drawing of the canvas: fonts as GDI sizes them, per-character advances,
// opaque text cells, bitmaps with their raster operations.

#include "pictures/GdiCanvas.h"

#include "texts/Cp1251.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace kavro::metafile {
namespace {

// A huge claimed font or text would cost glyph rendering time for nothing.
constexpr double MaxFontPixels = 2000;
// Counted in UTF-16 units; anything past this is dropped before measuring and drawing.
constexpr int MaxTextLength = 4096;

// The finite test comes first because clamp would pass a NaN through. With each advance held to a
// million, the running sum over 4096 characters stays finite too.
double Tame(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -1e6, 1e6);
}

} // namespace

// The charset number of the font picks the code page. A number without a case here leaves codec
// null and the bytes are read as Latin-1, one character per byte.
QString DecodeAnsiText(std::string_view bytes, uint8_t charset) {
    const char* codec = nullptr;
    switch (charset) {
    case 1:   // DEFAULT_CHARSET: the code page of the system the exams are written on
    case 204: // RUSSIAN_CHARSET
        return FromCp1251(bytes);
    case 0:
        codec = "windows-1252";
        break;
    case 161:
        codec = "windows-1253";
        break;
    case 162:
        codec = "windows-1254";
        break;
    case 163:
        codec = "windows-1258";
        break;
    case 177:
        codec = "windows-1255";
        break;
    case 178:
        codec = "windows-1256";
        break;
    case 186:
        codec = "windows-1257";
        break;
    case 238:
        codec = "windows-1250";
        break;
    case 222:
        codec = "windows-874";
        break;
    case 255:
        codec = "IBM866";
        break;
    default:
        break;
    }
    QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    if (codec) {
        // Which names the decoder knows depends on how Qt was built; an unknown one makes it
        // invalid, and the text falls through to Latin-1 instead of being lost.
        QStringDecoder decoder(codec);
        if (decoder.isValid())
            return decoder.decode(raw);
    }
    return QString::fromLatin1(raw);
}

// Only the point is mapped, not the square, so the dot measures one output unit at any scale.
void GdiCanvas::SetPixel(QPointF p, QColor color) {
    QPointF d = Map(p);
    if (!painter_) {
        AddBounds(QRectF(d, QSizeF(1, 1)), false);
        return;
    }
    Prepare(false, false);
    painter_->fillRect(QRectF(d, QSizeF(1, 1)), color);
}

void GdiCanvas::Text(const GdiText& text) {
    // Option bit 2 asks for the rectangle to be filled, which has to happen even when there are no
    // characters.
    if (text.Text.isEmpty() && !(text.Options & 2))
        return;
    const GdiFont& f = state_.Font;
    const QTransform& t = Transform();
    double scaleY = std::sqrt(t.m12() * t.m12() + t.m22() * t.m22());
    double scaleX = std::sqrt(t.m11() * t.m11() + t.m21() * t.m21());
    // A zero height means the default size: 12 units times the mean scale of the reference
    // transform. With a scale of 2 both ways the determinant is 4, giving 24 pixels.
    double pixels = f.Height == 0 ? 12 * std::sqrt(std::abs(reference_.determinant())) : std::abs(f.Height) * scaleY;
    QFont font(f.Face.isEmpty() ? QStringLiteral("DejaVu Sans") : f.Face);
    // The family sits in the high four bits; the low ones hold the pitch. It is only a hint for
    // when the named face is not installed.
    uint8_t family = f.PitchAndFamily & 0xF0;
    font.setStyleHint(family == 0x10   ? QFont::Serif
                      : family == 0x30 ? QFont::TypeWriter
                      : family == 0x40 ? QFont::Cursive
                                       : QFont::SansSerif);
    // A provisional size for the probe below, large enough that rounding in the metrics matters
    // little. If the probe's cell is 120 high, a requested cell of 60 becomes a font of 50 pixels.
    font.setPixelSize(100);
    if (f.Height > 0) {
        // A positive height is the cell (ascent plus descent), not the character height.
        QFontMetricsF probe(font);
        if (probe.height() > 0)
            pixels *= 100 / probe.height();
    }
    int pixelSize = int(std::lround(std::clamp(pixels, 1.0, MaxFontPixels)));
    font.setPixelSize(pixelSize);
    // Zero means no preference and becomes normal weight; the clamp keeps the value in the range
    // QFont accepts.
    font.setWeight(QFont::Weight(std::clamp(f.Weight == 0 ? 400 : f.Weight, 1, 1000)));
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    // A given width is the average character width, reached by stretching. A width of 6 at scale 2
    // against a natural average of 10 gives a stretch of 120 percent.
    if (f.Width > 0) {
        QFontMetricsF natural(font);
        double average = natural.averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(int(std::lround(100 * f.Width * scaleX / average)), 1, 4000));
    }
    // Taken only now, since weight, italics and stretch all change the measurements.
    QFontMetricsF metrics(font);

    QString s = text.Text.left(MaxTextLength);
    // The advances are used only if they cover every character kept; a shorter array is ignored as
    // a whole.
    bool useDx = text.Dx.size() >= size_t(s.size());
    // Running sums with one entry more than there are characters, so the last is the total width.
    // Advances 10 and 12 at scale 0.5 give 0, 5, 11.
    std::vector<double> offsets(size_t(s.size()) + 1, 0);
    for (qsizetype i = 0; i < s.size(); ++i)
        offsets[size_t(i) + 1] = offsets[size_t(i)] + (useDx ? Tame(text.Dx[size_t(i)] * scaleX) : 0);
    double width = useDx ? offsets.back() : metrics.horizontalAdvance(s);

    bool updateCp = state_.TextAlign & 1;
    QPointF reference = updateCp ? state_.Position : text.Reference;
    QPointF origin = Map(reference);
    // Bits 2 and 4 choose left (0), right (2) or centre (6); bits 8 and 16 choose top (0), bottom
    // (8) or baseline (24). The painter draws from the baseline, so y0 is the baseline's distance
    // from the reference point: top alignment moves it down by the ascent.
    uint32_t horizontal = state_.TextAlign & 6, vertical = state_.TextAlign & 24;
    double x0 = horizontal == 6 ? -width / 2 : horizontal == 2 ? -width : 0;
    double y0 = vertical == 24 ? 0 : vertical == 8 ? -metrics.descent() : metrics.ascent();
    // Escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise for
    // positive angles, hence the minus sign wherever it is used.
    double angle = f.Escapement / 10.0;
    if (updateCp && horizontal == 0) {
        // Advance the current position along the baseline (in logical units).
        QTransform inverse = t.inverted();
        // The width is already in output units, so the step is turned and added there and only the
        // end point goes back through the inverse. This runs before the painter check, so a
        // measuring pass moves the position just as drawing does.
        QPointF advance = QTransform().rotate(-angle).map(QPointF(width, 0));
        state_.Position = inverse.map(origin + advance);
    }

    // Normalized because a flipped axis swaps the mapped corners.
    std::optional<QRectF> deviceRect;
    if (text.Rect)
        deviceRect = QRectF(Map(text.Rect->topLeft()), Map(text.Rect->bottomRight())).normalized();
    QRectF cell(x0, y0 - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    if (!painter_) {
        AddBounds(QTransform().translate(origin.x(), origin.y()).rotate(-angle).mapRect(cell), false);
        return;
    }
    Prepare(false, false);
    painter_->save();
    // The rectangle is in output coordinates, so it is filled and clipped to before the painter is
    // moved and turned for the text.
    if ((text.Options & 2) && deviceRect)
        painter_->fillRect(*deviceRect, state_.BkColor);
    if ((text.Options & 4) && deviceRect)
        painter_->setClipRect(*deviceRect, Qt::IntersectClip);
    painter_->setBackgroundMode(Qt::TransparentMode);
    painter_->translate(origin);
    painter_->rotate(-angle);
    if (state_.BkOpaque && !(text.Options & 2))
        painter_->fillRect(cell, state_.BkColor);
    painter_->setFont(font);
    painter_->setPen(state_.TextColor);
    if (useDx) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            // The second half of a surrogate pair was drawn with the first. Its advance still
            // counts: a pair at 3 and 4 is drawn at offsets[3] and the next character at
            // offsets[5].
            if (s[i].isLowSurrogate())
                continue;
            qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
            painter_->drawText(QPointF(x0 + offsets[size_t(i)], y0), s.mid(i, n));
        }
    } else {
        painter_->drawText(QPointF(x0, y0), s);
    }
    painter_->restore();
    penDirty_ = brushDirty_ = true;
}

void GdiCanvas::Bitmap(QRectF dest, const QImage& image, QRectF source, uint32_t rop) {
    if (image.isNull())
        return;
    QRectF whole(0, 0, image.width(), image.height());
    // A source rectangle that is empty or misses the image selects the whole image.
    QRectF src = source.normalized().intersected(whole);
    if (src.isEmpty())
        src = whole;
    QPolygonF corners = Map(QPolygonF(dest));
    if (!painter_) {
        AddBounds(corners.boundingRect(), false);
        return;
    }
    QRect srcRect = src.toAlignedRect();
    // A negative width or height of dest asks for a mirrored picture. Drawing uses the normalized
    // rectangle, which loses the sign, so the flip is made in the pixels.
    QImage part = image.copy(srcRect).mirrored(dest.width() < 0, dest.height() < 0);
    Prepare(false, false);
    painter_->save();
    switch (rop) {
    case 0x008800C6: // SRCAND: the mask half of an old-style transparent bitmap
        // Multiplying by white keeps the destination and by black clears it, which equals a
        // bitwise AND for a black and white mask.
        painter_->setCompositionMode(QPainter::CompositionMode_Multiply);
        break;
    case 0x00EE0086: // SRCPAINT
        // Adding matches a bitwise OR where one of the two sides is black, as after the mask step.
        painter_->setCompositionMode(QPainter::CompositionMode_Plus);
        break;
    case 0x00660046: // SRCINVERT
        painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    default:
        break;
    }
    painter_->setTransform(Transform());
    // GDI stretches without smoothing; smoothing is kept for reductions, where it only helps.
    QRectF onOutput = Transform().mapRect(dest.normalized());
    // A picture 100 pixels wide is smoothed when it lands on 40 output pixels, but not on 300.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform,
                            onOutput.width() < part.width() || onOutput.height() < part.height());
    painter_->drawImage(dest.normalized(), part);
    painter_->restore();
    penDirty_ = brushDirty_ = true;
}

void GdiCanvas::PatternBlt(QRectF dest, uint32_t rop) {
    QPolygonF device = Map(QPolygonF(dest.normalized()));
    if (!painter_) {
        AddBounds(device.boundingRect(), false);
        return;
    }
    QPainterPath path = ClosedPath(device);
    Prepare(false, true);
    switch (rop) {
    case 0x00000042: // BLACKNESS
        painter_->fillPath(path, Qt::black);
        break;
    case 0x00FF0062: // WHITENESS
        painter_->fillPath(path, Qt::white);
        break;
    case 0x00AA0029: // the destination unchanged
        break;
    case 0x00550009: // DSTINVERT
        painter_->save();
        // This mode inverts what is there and ignores the source colour; the black only gives the
        // shape.
        painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_->fillPath(path, Qt::black);
        painter_->restore();
        break;
    default: // PATCOPY and the rest: the brush
        if (BrushVisible())
            painter_->fillPath(path, painter_->brush());
        break;
    }
}

} // namespace kavro::metafile
