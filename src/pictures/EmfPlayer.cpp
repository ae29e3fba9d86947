// EMF playback: 32-bit records that name their object slots and carry offsets from the record's
// start for strings and bitmaps.

#include "pictures/MetafileDib.h"
#include "pictures/MetafilePlayers.h"

#include <cmath>

namespace kavro::metafile {
namespace {

constexpr uint32_t EmfSignature = 0x464D4520; // " EMF"
// Reaches to the end of the last field ReadHeader uses, the device's millimetres at 80 to 87.
constexpr size_t MinHeaderSize = 88;
constexpr uint32_t MaxStyleEntries = 16;

QPointF Point(ByteView r, size_t at) {
    return QPointF(r.I32(at), r.I32(at + 4));
}
QSizeF Size(ByteView r, size_t at) {
    return QSizeF(r.I32(at), r.I32(at + 4));
}
QRectF Box(ByteView r, size_t at) {
    return QRectF(Point(r, at), Point(r, at + 8));
}

// Reads `count` points from `at`, as 16-bit pairs when `small`, else 32-bit. The count is compared
// by division first, so count * each cannot wrap and the polygon allocated stays in proportion to
// the record: one of 60 bytes allows at most 15 small points or 7 large ones.
QPolygonF Points(ByteView r, size_t at, size_t count, bool small) {
    size_t each = small ? 4 : 8;
    if (count > r.Size() / each)
        throw MetafileDamaged{};
    r.Need(at, count * each);
    QPolygonF points(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i)
        points[qsizetype(i)] = small ? QPointF(r.I16(at + i * 4), r.I16(at + i * 4 + 2)) : Point(r, at + i * 8);
    return points;
}

// The number of polygons is at 24, the number of all points at 28, then one count per polygon,
// then the points of all polygons in one run. With counts 3 and 4 the points start at 40 and are
// cut into 0 to 2 and 3 to 6. `used` stays within `total`, so the subtraction in the check cannot
// wrap.
std::vector<QPolygonF> PolyPoints(ByteView r, bool small) {
    size_t polys = r.U32(24);
    size_t total = r.U32(28);
    if (polys > r.Size() / 4)
        throw MetafileDamaged{};
    r.Need(32, polys * 4);
    QPolygonF all = Points(r, 32 + polys * 4, total, small);
    std::vector<QPolygonF> list;
    size_t used = 0;
    for (size_t i = 0; i < polys; ++i) {
        size_t count = r.U32(32 + i * 4);
        if (count > total - used)
            throw MetafileDamaged{};
        list.push_back(all.mid(qsizetype(used), qsizetype(count)));
        used += count;
    }
    return list;
}

// Six floats in the order m11, m12, m21, m22, dx, dy, which is also the order QTransform takes
// them in.
QTransform ReadTransform(ByteView r, size_t at) {
    return QTransform(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20));
}

// Refuses NaN, infinities and entries beyond ten million either way, so that one bad record cannot
// spoil the coordinates of all that follow.
bool Sane(const QTransform& t) {
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v) || std::abs(v) > 1e7)
            return false;
    return true;
}

// The piece of a record described by two of its fields, an offset from the record's start and a
// size in bytes.
ByteView Part(ByteView r, size_t offsetAt, size_t sizeAt) {
    return r.Sub(r.U32(offsetAt), r.U32(sizeAt));
}

// A region's rectangles, in reference-device pixels.
std::vector<QRectF> RegionRects(ByteView data) {
    std::vector<QRectF> rects;
    if (data.Size() < 32)
        return rects;
    // The rectangles follow a 32-byte header, 16 bytes each: 64 bytes of data allow two. Data too
    // short for the header counts as an empty region, but a count that does not fit is damage.
    size_t count = data.U32(8);
    if (count > (data.Size() - 32) / 16)
        throw MetafileDamaged{};
    for (size_t i = 0; i < count; ++i)
        rects.push_back(Box(data, 32 + i * 16).normalized());
    return rects;
}

// Reads a LOGFONTW. Height keeps its sign, by which GDI tells character height from cell height.
// Escapement is in tenths of a degree, so the limits are ten full turns. The face name ends at a
// zero, after 32 units or where the record ends, whichever comes first.
GdiFont ReadFont(ByteView r, size_t at) {
    GdiFont f;
    f.Height = r.I32(at);
    f.Width = std::abs(double(r.I32(at + 4)));
    f.Escapement = int(std::clamp<int32_t>(r.I32(at + 8), -36000, 36000));
    f.Weight = int(std::clamp<int32_t>(r.I32(at + 16), 0, 1000));
    f.Italic = r.U8(at + 20) != 0;
    f.Underline = r.U8(at + 21) != 0;
    f.StrikeOut = r.U8(at + 22) != 0;
    f.Charset = r.U8(at + 23);
    f.PitchAndFamily = r.U8(at + 27);
    for (size_t i = 0; i < 32 && r.Has(at + 28 + i * 2, 2); ++i) {
        char16_t c = r.U16(at + 28 + i * 2);
        if (c == 0)
            break;
        f.Face.append(QChar(c));
    }
    return f;
}

// `bmiAt` and `bitsAt` are the places of offset fields, each with its size field 4 bytes further
// on. A bitmap that cannot be decoded is left out and playback goes on.
void DrawDib(GdiCanvas& canvas, ByteView r, QRectF dest, QRectF source, size_t bmiAt, size_t bitsAt, uint32_t rop,
             bool sourceFromBottom) {
    ByteView header = Part(r, bmiAt, bmiAt + 4);
    ByteView bits = Part(r, bitsAt, bitsAt + 4);
    QImage image = DecodeDib(header, bits);
    if (image.isNull())
        return;
    // The record counts the source's y from the bottom row, the image from the top: in an image
    // 100 high, a source at y 10 and 30 high starts at row 60.
    if (sourceFromBottom)
        source.moveTop(image.height() - source.y() - source.height());
    canvas.Bitmap(dest, image, source, rop);
}

// Plays one record. `r` starts at the record's type and size, so its own fields begin at 8. Cases
// that change the window, viewport, map mode or world transform call MappingChanged afterwards;
// keep that when adding one.
void PlayRecord(GdiCanvas& canvas, uint32_t type, ByteView r) {
    DcState& s = canvas.State();
    switch (type) {
    // Types 85 to 91 are the 16-bit forms of 2 to 8. In these records the bounds at 8 to 23 are
    // not used; the count is at 24 and the points start at 28.
    case 2: // POLYBEZIER
    case 85:
        canvas.PolyBezier(Points(r, 28, r.U32(24), type == 85), false);
        break;
    case 3: // POLYGON
    case 86:
        canvas.Polygon(Points(r, 28, r.U32(24), type == 86));
        break;
    case 4: // POLYLINE
    case 87:
        canvas.Polyline(Points(r, 28, r.U32(24), type == 87));
        break;
    case 5: // POLYBEZIERTO
    case 88:
        canvas.PolyBezier(Points(r, 28, r.U32(24), type == 88), true);
        break;
    case 6: // POLYLINETO
    case 89:
        canvas.PolylineTo(Points(r, 28, r.U32(24), type == 89));
        break;
    case 7: // POLYPOLYLINE
    case 90:
        canvas.PolyPolyline(PolyPoints(r, type == 90));
        break;
    case 8: // POLYPOLYGON
    case 91:
        canvas.PolyPolygon(PolyPoints(r, type == 91));
        break;
    case 9: // SETWINDOWEXTEX
        s.WindowExt = Size(r, 8);
        canvas.MappingChanged();
        break;
    case 10: // SETWINDOWORGEX
        s.WindowOrg = Point(r, 8);
        canvas.MappingChanged();
        break;
    case 11: // SETVIEWPORTEXTEX
        s.ViewportExt = Size(r, 8);
        canvas.MappingChanged();
        break;
    case 12: // SETVIEWPORTORGEX
        s.ViewportOrg = Point(r, 8);
        canvas.MappingChanged();
        break;
    case 15: // SETPIXELV
        canvas.SetPixel(Point(r, 8), ColorRef(r.U32(16)));
        break;
    case 17: { // SETMAPMODE
        // An unknown mode leaves the present one in force.
        uint32_t mode = r.U32(8);
        if (mode >= MmText && mode <= MmAnisotropic) {
            s.MapMode = int(mode);
            canvas.MappingChanged();
        }
        break;
    }
    case 18: // SETBKMODE
        s.BkOpaque = r.U32(8) == 2;
        canvas.DrawingChanged();
        break;
    case 19: // SETPOLYFILLMODE
        s.FillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case 22: // SETTEXTALIGN
        s.TextAlign = r.U32(8);
        break;
    case 24: // SETTEXTCOLOR
        s.TextColor = ColorRef(r.U32(8));
        break;
    case 25: // SETBKCOLOR
        s.BkColor = ColorRef(r.U32(8));
        canvas.DrawingChanged();
        break;
    case 27: // MOVETOEX
        canvas.MoveTo(Point(r, 8));
        break;
    case 29: // EXCLUDECLIPRECT
        canvas.ExcludeClip(Box(r, 8));
        break;
    case 30: // INTERSECTCLIPRECT
        canvas.IntersectClip(Box(r, 8));
        break;
    case 31:   // SCALEVIEWPORTEXTEX
    case 32: { // SCALEWINDOWEXTEX
        // Held as doubles, so a ratio keeps its fraction: an extent of 1000 scaled by 1/3 becomes
        // 333.33. A zero denominator leaves both extents as they were.
        double xNum = r.I32(8), xDenom = r.I32(12), yNum = r.I32(16), yDenom = r.I32(20);
        if (xDenom == 0 || yDenom == 0)
            break;
        QSizeF& ext = type == 31 ? s.ViewportExt : s.WindowExt;
        ext = QSizeF(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom);
        canvas.MappingChanged();
        break;
    }
    case 33: // SAVEDC
        canvas.Save();
        break;
    case 34: // RESTOREDC
        canvas.Restore(r.I32(8));
        break;
    case 35: { // SETWORLDTRANSFORM
        QTransform t = ReadTransform(r, 8);
        if (Sane(t)) {
            s.World = t;
            canvas.MappingChanged();
        }
        break;
    }
    case 36: { // MODIFYWORLDTRANSFORM
        QTransform t = ReadTransform(r, 8);
        uint32_t mode = r.U32(32);
        // Modes: 1 resets to identity, 2 applies `t` before the present transform, 3 after it, 4
        // replaces it. With `t` doubling and the world shifting by 10, x = 5 becomes 20 in mode 2
        // and 30 in mode 3. Other modes also yield `t` here and are turned away by the check
        // below.
        QTransform next = mode == 1 ? QTransform() : mode == 2 ? t * s.World : mode == 3 ? s.World * t : t;
        if (mode >= 1 && mode <= 4 && Sane(next)) {
            s.World = next;
            canvas.MappingChanged();
        }
        break;
    }
    case 37: { // SELECTOBJECT
        uint32_t index = r.U32(8);
        // The high bit marks a stock object rather than a slot of the file: 0x80000005 is stock
        // object 5.
        if (index & 0x80000000)
            canvas.SelectStockObject(index & 0x7FFFFFFF);
        else
            canvas.SelectObject(index);
        break;
    }
    case 38: { // CREATEPEN
        GdiPen pen;
        pen.Style = r.U32(12);
        // The width is stored as a point, of which only x counts.
        pen.Width = std::abs(double(r.I32(16)));
        pen.Color = ColorRef(r.U32(24));
        canvas.PutObject(r.U32(8), pen);
        break;
    }
    case 39: { // CREATEBRUSHINDIRECT
        GdiBrush brush;
        brush.Style = r.U32(12);
        brush.Color = ColorRef(r.U32(16));
        brush.Hatch = r.U32(20);
        // Solid, hollow and hatched are the styles this record can describe; anything else becomes
        // solid. Pattern brushes come with records 93 and 94.
        if (brush.Style > 2)
            brush.Style = 0;
        canvas.PutObject(r.U32(8), brush);
        break;
    }
    case 40: // DELETEOBJECT
        canvas.DeleteObject(r.U32(8));
        break;
    case 41: // ANGLEARC
        canvas.AngleArc(Point(r, 8), r.U32(16), r.F32(20), r.F32(24));
        break;
    case 42: // ELLIPSE
        canvas.Ellipse(Box(r, 8));
        break;
    case 43: // RECTANGLE
        canvas.Rectangle(Box(r, 8));
        break;
    case 44: // ROUNDRECT
        canvas.RoundRect(Box(r, 8), Size(r, 24));
        break;
    case 45: // ARC
    case 46: // CHORD
    case 47: // PIE
    case 55: // ARCTO
        canvas.Arc(type == 45   ? GdiCanvas::ArcKind::Arc
                   : type == 46 ? GdiCanvas::ArcKind::Chord
                   : type == 47 ? GdiCanvas::ArcKind::Pie
                                : GdiCanvas::ArcKind::ArcTo,
                   Box(r, 8), Point(r, 24), Point(r, 32));
        break;
    case 49: // CREATEPALETTE
        // A palette draws nothing here, but its slot is filled all the same, since later records
        // may name it.
        canvas.PutObject(r.U32(8), GdiOther{});
        break;
    case 54: // LINETO
        canvas.LineTo(Point(r, 8));
        break;
    case 57: // SETARCDIRECTION
        s.Clockwise = r.U32(8) == 2;
        break;
    case 59: // BEGINPATH
        canvas.BeginPath();
        break;
    case 60: // ENDPATH
        canvas.EndPath();
        break;
    case 61: // CLOSEFIGURE
        canvas.CloseFigure();
        break;
    case 62: // FILLPATH
        canvas.FillPath(true, false);
        break;
    case 63: // STROKEANDFILLPATH
        canvas.FillPath(true, true);
        break;
    case 64: // STROKEPATH
        canvas.FillPath(false, true);
        break;
    case 67: // SELECTCLIPPATH
        canvas.ClipToPath(int(r.U32(8)));
        break;
    case 68: // ABORTPATH
        canvas.AbortPath();
        break;
    case 71: { // FILLRGN
        // The brush's index at 28 pushes the region data to 32; PAINTRGN has no index, so its data
        // starts at 28. The rectangles are already device pixels and must not go through the
        // mapping again.
        std::vector<QRectF> rects = RegionRects(r.Sub(32, r.U32(24)));
        uint32_t index = r.U32(28);
        std::optional<GdiBrush> brush = canvas.BrushObject(index);
        if (brush)
            canvas.FillDeviceRects(rects, *brush);
        break;
    }
    case 74: // PAINTRGN
        canvas.FillDeviceRects(RegionRects(r.Sub(28, r.U32(24))), s.Brush);
        break;
    case 75: { // EXTSELECTCLIPRGN
        size_t size = r.U32(8);
        int mode = int(r.U32(12));
        // Without region data only mode 5, copy, has a meaning: it removes the clipping. Other
        // modes leave the clip unchanged.
        if (size == 0) {
            if (mode == 5)
                canvas.ResetClip();
            break;
        }
        QPainterPath region;
        for (const QRectF& rect : RegionRects(r.Sub(16, size)))
            region.addRect(rect);
        canvas.CombineClip(region, mode);
        break;
    }
    case 76:    // BITBLT
    case 77:    // STRETCHBLT
    case 114: { // ALPHABLEND
        QRectF dest(Point(r, 24), Size(r, 32));
        // In ALPHABLEND the field at 40 holds blending parameters, not a raster operation, so the
        // plain copy code is passed instead.
        uint32_t rop = type == 114 ? 0x00CC0020 : r.U32(40);
        // A bitmap header of size 0 means there is no source: the operation involves just the
        // brush and the destination.
        if (r.U32(88) == 0) {
            canvas.PatternBlt(dest, rop);
            break;
        }
        // BITBLT does not scale and stores no source size, so the destination's serves for both.
        QSizeF sourceSize = type == 76 ? Size(r, 32) : Size(r, 100);
        DrawDib(canvas, r, dest, QRectF(Point(r, 44), sourceSize), 84, 92, rop, false);
        break;
    }
    case 80: // SETDIBITSTODEVICE
        // One size, at 40, serves source and destination: this record does not stretch.
        // STRETCHDIBITS below has a destination size of its own at 72.
        DrawDib(canvas, r, QRectF(Point(r, 24), Size(r, 40)), QRectF(Point(r, 32), Size(r, 40)), 48, 56, 0x00CC0020,
                true);
        break;
    case 81: // STRETCHDIBITS
        if (r.U32(64) == 1)
            break; // DIB_PAL_COLORS: indices into the selected palette, which is not kept
        DrawDib(canvas, r, QRectF(Point(r, 24), Size(r, 72)), QRectF(Point(r, 32), Size(r, 40)), 48, 56, r.U32(68),
                true);
        break;
    case 82: // EXTCREATEFONTINDIRECTW
        canvas.PutObject(r.U32(8), ReadFont(r, 12));
        break;
    case 83:   // EXTTEXTOUTA
    case 84: { // EXTTEXTOUTW
        GdiText text;
        text.Reference = Point(r, 36);
        size_t count = r.U32(44);
        size_t offString = r.U32(48);
        text.Options = r.U32(52);
        // 2 is opaque and 4 is clipped; the rectangle is read only when one of them is set.
        if (text.Options & 6)
            text.Rect = Box(r, 56);
        // Checked before the count is doubled or used to size anything; each character takes at
        // least one byte of the record.
        if (count > r.Size())
            throw MetafileDamaged{};
        if (type == 84) {
            r.Need(offString, count * 2);
            for (size_t i = 0; i < count; ++i)
                text.Text.append(QChar(char16_t(r.U16(offString + i * 2))));
        } else {
            // The bytes are decoded by the charset of the font selected at this moment, so the
            // order of font and text records matters.
            ByteView chars = r.Sub(offString, count);
            text.Text = DecodeAnsiText(std::string_view(reinterpret_cast<const char*>(chars.Data()), chars.Size()),
                                       s.Font.Charset);
        }
        size_t offDx = r.U32(72);
        size_t step = (text.Options & 0x2000) ? 8 : 4; // ETO_PDY: x and y advances in pairs
        // Advances that are absent or do not fit leave Dx empty, and the text is still drawn; this
        // is not treated as damage. In pairs, three characters need 24 bytes, and only the x
        // values at 0, 8 and 16 are taken.
        if (offDx != 0 && count <= r.Size() / step && r.Has(offDx, count * step))
            for (size_t i = 0; i < count; ++i)
                text.Dx.push_back(r.I32(offDx + i * step));
        canvas.Text(text);
        break;
    }
    case 93:   // CREATEMONOBRUSH
    case 94: { // CREATEDIBPATTERNBRUSHPT
        GdiBrush brush;
        // Style 5 is a brush made from a bitmap, whose header and bits are found through the two
        // offset and size pairs.
        brush.Style = 5;
        brush.Color = Qt::black;
        brush.Pattern = DecodeDib(Part(r, 16, 20), Part(r, 24, 28));
        canvas.PutObject(r.U32(8), brush);
        break;
    }
    case 95: { // EXTCREATEPEN
        GdiPen pen;
        pen.Style = r.U32(28);
        pen.Geometric = (pen.Style & 0x000F0000) == 0x00010000;
        // Only geometric pens have a width in logical units; a cosmetic one gets 0.
        pen.Width = pen.Geometric ? std::abs(double(r.I32(32))) : 0;
        pen.Color = ColorRef(r.U32(40));
        if (r.U32(36) == 1) // BS_NULL brush: the pen draws nothing
            pen.Style = (pen.Style & ~0x0Fu) | 5;
        // The cap comes before the multiplication, so entries * 4 is at most 64. Style 7 is the
        // pen with dash lengths of its own.
        uint32_t entries = std::min(r.U32(48), MaxStyleEntries);
        if ((pen.Style & 0x0F) == 7 && r.Has(52, entries * 4))
            for (uint32_t i = 0; i < entries; ++i)
                pen.Dashes.push_back(r.U32(52 + i * 4));
        canvas.PutObject(r.U32(8), pen);
        break;
    }
    default: // comments, palettes, colour management, layouts: nothing to draw
        break;
    }
}

struct EmfHeader {
    QRectF Bounds; ///< device pixels
    QRectF Frame;  ///< 0.01 mm
    QSizeF PixelsPerMm;
};

// Accepts the bytes as EMF when the first record has type 1, carries the signature at 40 and has a
// size between 88 and the whole length. PlayEmf relies on that size to find the second record.
std::optional<EmfHeader> ReadHeader(ByteView b) {
    if (!b.Has(0, MinHeaderSize) || b.U32(0) != 1 || b.U32(40) != EmfSignature)
        return std::nullopt;
    uint32_t size = b.U32(4);
    if (size < MinHeaderSize || size > b.Size())
        return std::nullopt;
    EmfHeader h;
    // The stored right and bottom edges are inclusive, hence the added pixel: 0 to 99 is 100 wide.
    h.Bounds = QRectF(Point(b, 8), Point(b, 16) + QPointF(1, 1)).normalized();
    h.Frame = Box(b, 24).normalized();
    QSizeF device = Size(b, 72), millimetres = Size(b, 80);
    // A device 1920 pixels and 480 mm wide gives 4 pixels per mm. Sizes of zero or less would make
    // the division useless, so 96 dpi, about 3.78 pixels per mm, is assumed instead.
    if (device.width() > 0 && device.height() > 0 && millimetres.width() > 0 && millimetres.height() > 0)
        h.PixelsPerMm = QSizeF(device.width() / millimetres.width(), device.height() / millimetres.height());
    else
        h.PixelsPerMm = QSizeF(96 / 25.4, 96 / 25.4);
    return h;
}

} // namespace

bool IsEmf(ByteView bytes) {
    return ReadHeader(bytes).has_value();
}

// Frame is in pixels of the reference device, Natural in pixels at 96 dpi. A frame 2540 units wide
// is one inch: Natural is 96 wide, and at 4 pixels per mm Frame is 101.6 wide.
std::optional<MetafileLayout> EmfLayout(ByteView bytes) {
    auto h = ReadHeader(bytes);
    if (!h)
        return std::nullopt;
    MetafileLayout layout;
    layout.PixelsPerMm = h->PixelsPerMm;
    if (!h->Frame.isEmpty()) {
        QRectF f = h->Frame;
        double sx = h->PixelsPerMm.width() / 100, sy = h->PixelsPerMm.height() / 100;
        layout.Frame = QRectF(f.x() * sx, f.y() * sy, f.width() * sx, f.height() * sy);
        layout.Natural = f.size() * (96 / 2540.0);
    } else {
        // Without a usable frame the bounds take its place, converted through millimetres: 400
        // pixels at 4 per mm are 100 mm, or about 378 pixels at 96 dpi.
        layout.Frame = h->Bounds;
        layout.Natural = QSizeF(h->Bounds.width() * 96 / 25.4 / h->PixelsPerMm.width(),
                                h->Bounds.height() * 96 / 25.4 / h->PixelsPerMm.height());
    }
    if (layout.Frame.isEmpty())
        return std::nullopt;
    return layout;
}

// Plays the records after the header in file order until the end record. Damage is thrown when it
// is met, so earlier records have been played on the canvas by then.
void PlayEmf(ByteView bytes, GdiCanvas& canvas, const MetafileLayout&) {
    if (!ReadHeader(bytes))
        throw MetafileDamaged{};
    size_t at = bytes.U32(4);
    while (true) {
        uint32_t type = bytes.U32(at);
        uint32_t size = bytes.U32(at + 4);
        // At least 8 bytes, so each round moves forward. The size is compared with what remains
        // rather than added to `at`, which therefore stays within the file and cannot wrap.
        if (size < 8 || size > bytes.Size() - at)
            throw MetafileDamaged{};
        if (type == 14) // EOF
            return;
        // The record gets a view of its own bytes, so the offsets it carries count from its start.
        PlayRecord(canvas, type, bytes.Sub(at, size));
        at += size;
    }
}

} // namespace kavro::metafile
