// WMF playback: 16-bit records whose parameters mostly come in reverse order (y before x,
// bottom-right before top-left).

#include "pictures/MetafileDib.h"
#include "pictures/MetafilePlayers.h"

#include "texts/Cp1251.h"

#include <algorithm>

namespace kavro::metafile {
namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableSize = 22;
constexpr size_t HeaderSize = 18;

// Bounds and UnitsPerInch hold values of the file only when Placeable is set; otherwise they keep
// their defaults.
struct WmfHeader {
    size_t Records = 0; ///< offset of the first record
    size_t End = 0;     ///< offset after the last byte the header claims
    bool Placeable = false;
    QRectF Bounds;
    double UnitsPerInch = 0;
};

// Accepts a bare header at offset 0 or one behind the 22-byte placeable prefix, and gives nullopt
// for everything else. IsWmf, WmfLayout and PlayWmf all go through it, so they agree on what
// counts as a WMF.
std::optional<WmfHeader> ReadHeader(ByteView b) {
    WmfHeader h;
    size_t start = 0;
    if (b.Has(0, 4) && b.U32(0) == PlaceableKey) {
        h.Placeable = true;
        double left = b.I16(6), top = b.I16(8), right = b.I16(10), bottom = b.I16(12);
        // The prefix may name its corners in either order: left 100 and right 0 become x 0 and
        // width 100.
        h.Bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        h.UnitsPerInch = b.U16(14);
        start = PlaceableSize;
    }
    if (!b.Has(start, HeaderSize))
        return std::nullopt;
    // The header gives its own length in 16-bit words: 9 words are the 18 bytes of HeaderSize.
    uint16_t type = b.U16(start);
    if ((type != 1 && type != 2) || b.U16(start + 2) != 9)
        return std::nullopt;
    uint16_t version = b.U16(start + 4);
    if (version != 0x0100 && version != 0x0300)
        return std::nullopt;
    h.Records = start + HeaderSize;
    h.End = b.Size();
    return h;
}

// Calls `visit(function, params)` for each record up to META_EOF; a record that runs past the
// data, or data that end without META_EOF, is damage.
template <typename Visit> void ForEachRecord(ByteView b, const WmfHeader& h, Visit&& visit) {
    size_t at = h.Records;
    while (true) {
        uint32_t words = b.U32(at);
        uint16_t function = b.U16(at + 4);
        // The length counts the record's own head, 4 bytes of size and 2 of function, so 3 words
        // is the least; a length of 0 would keep the loop on the same record for ever. Halving the
        // remaining bytes instead of doubling `words` avoids an overflow, and `b.Size() - at`
        // cannot wrap because each step was checked to end within the data.
        if (words < 3 || words > (b.Size() - at) / 2)
            throw MetafileDamaged{};
        // Tested after the length, so even the closing record must have a valid one.
        if (function == 0)
            return;
        size_t bytes = size_t(words) * 2;
        // The visitor sees the parameters alone, counted from 0: a record of 5 words is 10 bytes
        // and passes on 4.
        visit(function, b.Sub(at + 6, bytes - 6));
        at += bytes;
    }
}

// The words 80, 120, 10, 20 give the corners (20, 10) and (120, 80). The result is not normalised,
// so swapped corners give a negative width or height.
QRectF Box(ByteView p, size_t at) {
    // bottom, right, top, left
    return QRectF(QPointF(p.I16(at + 6), p.I16(at + 4)), QPointF(p.I16(at + 2), p.I16(at)));
}

QPointF Point(ByteView p, size_t at) {
    return QPointF(p.I16(at + 2), p.I16(at));
} // y, x

// Point lists store x before y, the other way round from Point. The range is checked before the
// polygon is allocated, so the count is held against the data first.
QPolygonF Points(ByteView p, size_t at, size_t count) {
    p.Need(at, count * 4);
    QPolygonF points(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i)
        points[qsizetype(i)] = QPointF(p.I16(at + i * 4), p.I16(at + i * 4 + 2));
    return points;
}

// The result points into the record's bytes and is valid only as long as they are; the text
// records decode it at once.
std::string_view Chars(ByteView p, size_t at, size_t count) {
    ByteView s = p.Sub(at, count);
    return std::string_view(reinterpret_cast<const char*>(s.Data()), count);
}

// Height keeps its sign, since GDI tells character height (negative) from cell height (positive)
// by it, while the width loses its sign. The face name is read as Cp1251 whatever the charset; the
// charset matters later, when text is decoded.
GdiFont ReadFont(ByteView p) {
    GdiFont f;
    f.Height = p.I16(0);
    f.Width = std::abs(p.I16(2));
    f.Escapement = p.I16(4);
    f.Weight = p.I16(8);
    f.Italic = p.U8(10) != 0;
    f.Underline = p.U8(11) != 0;
    f.StrikeOut = p.U8(12) != 0;
    f.Charset = p.U8(13);
    f.PitchAndFamily = p.Has(17, 1) ? p.U8(17) : 0;
    std::string face;
    // The name ends at a zero byte, after 32 bytes or with the record, whichever comes first, so a
    // record cut short after a brief name still gives a font.
    for (size_t i = 18; i < 18 + 32 && p.Has(i, 1) && p.U8(i) != 0; ++i)
        face.push_back(char(p.U8(i)));
    f.Face = FromCp1251(face);
    return f;
}

// Draws a packed bitmap; the source rectangle's y counts from the bottom row, as in bottom-up bitmaps.
void DrawDib(GdiCanvas& canvas, ByteView dib, QRectF dest, QRectF source, uint32_t rop) {
    // A bitmap that gives no image is left out and the records after it still play.
    QImage image = DecodePackedDib(dib);
    if (image.isNull())
        return;
    // QImage counts rows from the top: in an image 100 high, a source with y 10 and height 30
    // starts at row 100 - 10 - 30 = 60.
    QRectF src(source.x(), image.height() - source.y() - source.height(), source.width(), source.height());
    canvas.Bitmap(dest, image, src, rop);
}

// Applies one record to the canvas. Mapping and background records write the DcState fields
// directly, so they must call MappingChanged or DrawingChanged afterwards; drawing records hand
// their logical coordinates to the canvas as they stand.
void PlayRecord(GdiCanvas& canvas, uint16_t function, ByteView p) {
    DcState& s = canvas.State();
    // The parameter word of index `i`, signed. Sizes come height first, hence the pairs w(1), w(0)
    // below.
    auto w = [&](size_t i) { return double(p.I16(i * 2)); };
    switch (function) {
    case 0x001E: // SAVEDC
        canvas.Save();
        break;
    case 0x0127: // RESTOREDC
        canvas.Restore(p.I16(0));
        break;
    case 0x0201: // SETBKCOLOR
        s.BkColor = ColorRef(p.U32(0));
        canvas.DrawingChanged();
        break;
    case 0x0102: // SETBKMODE
        s.BkOpaque = p.U16(0) == 2;
        canvas.DrawingChanged();
        break;
    case 0x0103: { // SETMAPMODE
        int mode = p.U16(0);
        // An unknown mode leaves the current one in force.
        if (mode >= MmText && mode <= MmAnisotropic) {
            s.MapMode = mode;
            canvas.MappingChanged();
        }
        break;
    }
    case 0x0106: // SETPOLYFILLMODE
        s.FillRule = p.U16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case 0x0209: // SETTEXTCOLOR
        s.TextColor = ColorRef(p.U32(0));
        break;
    case 0x012E: // SETTEXTALIGN
        s.TextAlign = p.U16(0);
        break;
    case 0x020B: // SETWINDOWORG
        s.WindowOrg = Point(p, 0);
        canvas.MappingChanged();
        break;
    case 0x020C: // SETWINDOWEXT
        s.WindowExt = QSizeF(w(1), w(0));
        canvas.MappingChanged();
        break;
    case 0x020D: // SETVIEWPORTORG
        s.ViewportOrg = Point(p, 0);
        canvas.MappingChanged();
        break;
    case 0x020E: // SETVIEWPORTEXT
        s.ViewportExt = QSizeF(w(1), w(0));
        canvas.MappingChanged();
        break;
    case 0x0211: // OFFSETVIEWPORTORG
        s.ViewportOrg += Point(p, 0);
        canvas.MappingChanged();
        break;
    case 0x0412: { // SCALEVIEWPORTEXT
        // Each axis is multiplied by its own fraction. The words 2, 1, 4, 3 turn an extent of 400
        // x 300 into 300 x 150; a zero denominator leaves both axes as they were.
        double yDenom = w(0), yNum = w(1), xDenom = w(2), xNum = w(3);
        if (xDenom == 0 || yDenom == 0)
            break;
        s.ViewportExt = QSizeF(s.ViewportExt.width() * xNum / xDenom, s.ViewportExt.height() * yNum / yDenom);
        canvas.MappingChanged();
        break;
    }
    case 0x020F: // OFFSETWINDOWORG
        s.WindowOrg += Point(p, 0);
        canvas.MappingChanged();
        break;
    case 0x0410: { // SCALEWINDOWEXT
        double yDenom = w(0), yNum = w(1), xDenom = w(2), xNum = w(3);
        if (xDenom == 0 || yDenom == 0)
            break;
        s.WindowExt = QSizeF(s.WindowExt.width() * xNum / xDenom, s.WindowExt.height() * yNum / yDenom);
        canvas.MappingChanged();
        break;
    }
    case 0x0213: // LINETO
        canvas.LineTo(Point(p, 0));
        break;
    case 0x0214: // MOVETO
        canvas.MoveTo(Point(p, 0));
        break;
    case 0x0415: // EXCLUDECLIPRECT
        canvas.ExcludeClip(Box(p, 0));
        break;
    case 0x0416: // INTERSECTCLIPRECT
        canvas.IntersectClip(Box(p, 0));
        break;
    case 0x0817: // ARC
    case 0x081A: // PIE
    case 0x0830: // CHORD
        // The three records share one layout: end point at byte 0, start point at 4, box at 8.
        canvas.Arc(function == 0x0817   ? GdiCanvas::ArcKind::Arc
                   : function == 0x081A ? GdiCanvas::ArcKind::Pie
                                        : GdiCanvas::ArcKind::Chord,
                   Box(p, 8), Point(p, 4), Point(p, 0));
        break;
    case 0x0418: // ELLIPSE
        canvas.Ellipse(Box(p, 0));
        break;
    case 0x041B: // RECTANGLE
        canvas.Rectangle(Box(p, 0));
        break;
    case 0x061C: // ROUNDRECT
        // The corner size comes first, height before width, which moves the box to byte 4.
        canvas.RoundRect(Box(p, 4), QSizeF(w(1), w(0)));
        break;
    case 0x041F: // SETPIXEL
        canvas.SetPixel(Point(p, 4), ColorRef(p.U32(0)));
        break;
    case 0x0521: { // TEXTOUT
        size_t count = p.U16(0);
        // The string is padded to a whole word: 5 characters take 6 bytes, so the reference point
        // is at byte 8. The text itself is cut at `count`, without the pad byte.
        size_t padded = (count + 1) & ~size_t(1);
        GdiText text;
        // The bytes are decoded by the charset of the font selected at this moment, so the order
        // of font and text records matters.
        text.Text = DecodeAnsiText(Chars(p, 2, count), s.Font.Charset);
        text.Reference = Point(p, 2 + padded);
        canvas.Text(text);
        break;
    }
    case 0x0A32: { // EXTTEXTOUT
        GdiText text;
        text.Reference = Point(p, 0);
        size_t count = p.U16(4);
        text.Options = p.U16(6);
        size_t at = 8;
        // The rectangle is in the record only when the opaque (2) or clipped (4) option is set,
        // and then pushes the string from byte 8 to byte 16. Its corners run left, top, right,
        // bottom, unlike those of Box.
        if (text.Options & 6) {
            text.Rect = QRectF(QPointF(p.I16(8), p.I16(10)), QPointF(p.I16(12), p.I16(14)));
            at = 16;
        }
        text.Text = DecodeAnsiText(Chars(p, at, count), s.Font.Charset);
        at += (count + 1) & ~size_t(1);
        // The advances are optional: when the record has no room for one per byte of text, Dx
        // stays empty.
        if (p.Has(at, count * 2))
            for (size_t i = 0; i < count; ++i)
                text.Dx.push_back(p.I16(at + i * 2));
        canvas.Text(text);
        break;
    }
    case 0x0324: // POLYGON
        canvas.Polygon(Points(p, 2, p.U16(0)));
        break;
    case 0x0325: // POLYLINE
        canvas.Polyline(Points(p, 2, p.U16(0)));
        break;
    case 0x0538: { // POLYPOLYGON
        size_t polygons = p.U16(0);
        // All the point counts come first, then all the points. With two polygons the points start
        // at byte 6, and if the first has 3 points the second starts at 6 + 12 = 18.
        size_t at = 2 + polygons * 2;
        p.Need(2, polygons * 2);
        std::vector<QPolygonF> list;
        for (size_t i = 0; i < polygons; ++i) {
            size_t count = p.U16(2 + i * 2);
            list.push_back(Points(p, at, count));
            at += count * 4;
        }
        canvas.PolyPolygon(list);
        break;
    }
    case 0x02FA: { // CREATEPENINDIRECT
        GdiPen pen;
        pen.Style = p.U16(0);
        // The width is stored as a point; its y, at byte 4, is skipped, which puts the colour at
        // byte 6.
        pen.Width = std::abs(p.I16(2));
        pen.Color = ColorRef(p.U32(6));
        canvas.AddObject(pen);
        break;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT
        GdiBrush brush;
        brush.Style = p.U16(0);
        brush.Color = ColorRef(p.U32(2));
        brush.Hatch = p.Has(6, 2) ? p.U16(6) : 0;
        if (brush.Style > 2)
            brush.Style = 0; // a pattern brush needs a bitmap, which this record cannot carry
        canvas.AddObject(brush);
        break;
    }
    case 0x02FB: // CREATEFONTINDIRECT
        canvas.AddObject(ReadFont(p));
        break;
    case 0x0142: { // DIBCREATEPATTERNBRUSH
        GdiBrush brush;
        brush.Style = 5;
        brush.Color = Qt::black;
        // The bitmap follows 4 bytes of parameters. The min keeps the subtraction from wrapping to
        // a huge length when the record is shorter than that; the bitmap records below do the
        // same.
        brush.Pattern = DecodePackedDib(p.Sub(4, p.Size() - std::min<size_t>(4, p.Size())));
        canvas.AddObject(brush);
        break;
    }
    case 0x00F7: // CREATEPALETTE
    case 0x06FF: // CREATEREGION
    case 0x01F9: // CREATEPATTERNBRUSH (device-dependent bitmap)
        // Not drawn with, but still added: records name objects by their place in the table, so a
        // creation that took no place would shift the numbers of later objects.
        canvas.AddObject(GdiOther{});
        break;
    case 0x012D: // SELECTOBJECT
        canvas.SelectObject(p.U16(0));
        break;
    case 0x01F0: // DELETEOBJECT
        canvas.DeleteObject(p.U16(0));
        break;
    case 0x0F43: // STRETCHDIB
        if (p.U16(4) == 1)
            break; // DIB_PAL_COLORS: indices into a palette the picture does not carry
        // The words before the bitmap are the raster operation, the colour usage, the source as
        // height, width, y, x, and the destination in the same order.
        DrawDib(canvas, p.Sub(22, p.Size() - std::min<size_t>(22, p.Size())), QRectF(w(10), w(9), w(8), w(7)),
                QRectF(w(6), w(5), w(4), w(3)), p.U32(0));
        break;
    case 0x0B41: // DIBSTRETCHBLT
        // Exactly 22 bytes is the form without a bitmap. It has a spare word after the source
        // fields, so its destination starts one word later than in the form with a bitmap.
        if (p.Size() == 22)
            canvas.PatternBlt(QRectF(w(10), w(9), w(8), w(7)), p.U32(0));
        else
            DrawDib(canvas, p.Sub(20, p.Size() - std::min<size_t>(20, p.Size())), QRectF(w(9), w(8), w(7), w(6)),
                    QRectF(w(5), w(4), w(3), w(2)), p.U32(0));
        break;
    case 0x0940: // DIBBITBLT
        // Again the size tells the form without a bitmap, with its spare word. This record does
        // not scale: source and destination share one width and height.
        if (p.Size() == 18)
            canvas.PatternBlt(QRectF(w(8), w(7), w(6), w(5)), p.U32(0));
        else
            DrawDib(canvas, p.Sub(16, p.Size() - std::min<size_t>(16, p.Size())), QRectF(w(7), w(6), w(5), w(4)),
                    QRectF(w(3), w(2), w(5), w(4)), p.U32(0));
        break;
    case 0x0D33: // SETDIBTODEV
        // The record carries no raster operation, so a fixed one is passed; the source takes the
        // size of the destination.
        DrawDib(canvas, p.Sub(18, p.Size() - std::min<size_t>(18, p.Size())), QRectF(w(8), w(7), w(6), w(5)),
                QRectF(w(4), w(3), w(6), w(5)), 0x00CC0020);
        break;
    case 0x061D: // PATBLT
        canvas.PatternBlt(QRectF(w(5), w(4), w(3), w(2)), p.U32(0));
        break;
    default:
        // Palettes, escapes and raster modes draw nothing. The viewport records are left out on
        // purpose: the output rectangle is the viewport, as when a picture box plays the file.
        break;
    }
}

} // namespace

bool IsWmf(ByteView bytes) {
    return ReadHeader(bytes).has_value();
}

// Looks for the frame in a fixed order: the placeable box, the viewport of a scalable mapping, the
// window, and last the extent of what is drawn. A placeable file with a usable box returns before
// its records are walked, so damage in them shows only in PlayWmf; for other files the walk here
// throws MetafileDamaged.
std::optional<MetafileLayout> WmfLayout(ByteView bytes) {
    auto header = ReadHeader(bytes);
    if (!header)
        return std::nullopt;
    MetafileLayout layout;
    if (header->Placeable && !header->Bounds.isEmpty()) {
        layout.Frame = header->Bounds;
        // Natural is in pixels at 96 per inch: a frame 2880 units wide at 1440 units per inch
        // gives 192.
        double inch = header->UnitsPerInch == 0 ? 1440 : header->UnitsPerInch;
        layout.Natural = layout.Frame.size() * (96 / inch);
        return layout;
    }
    // A plain WMF says nothing of its size: the window it sets is the frame, else what it draws. One that
    // also sets a viewport in a scalable mapping is drawn by GDI into that viewport, which then gives the
    // frame in device units and so the picture's size and aspect.
    std::optional<QPointF> origin, viewportOrigin;
    std::optional<QSizeF> extent, viewportExtent;
    std::optional<int> mapMode;
    // The first record of each kind counts; later ones, which may serve only a part of the
    // drawing, do not change the frame.
    ForEachRecord(bytes, *header, [&](uint16_t function, ByteView p) {
        if (function == 0x020B && !origin)
            origin = Point(p, 0);
        else if (function == 0x020C && !extent)
            extent = QSizeF(p.I16(2), p.I16(0));
        else if (function == 0x020D && !viewportOrigin)
            viewportOrigin = Point(p, 0);
        else if (function == 0x020E && !viewportExtent)
            viewportExtent = QSizeF(p.I16(2), p.I16(0));
        else if (function == 0x0103 && !mapMode)
            mapMode = p.U16(0);
    });
    const bool scalable = mapMode == MmAnisotropic || mapMode == MmIsotropic;
    const bool validExtent = extent && extent->width() != 0 && extent->height() != 0;
    if (scalable && validExtent && viewportExtent && viewportExtent->width() != 0 && viewportExtent->height() != 0) {
        double sx = viewportExtent->width() / extent->width(), sy = viewportExtent->height() / extent->height();
        // An isotropic mapping uses the smaller scale on both axes and keeps the signs: a window
        // of 100 x 100 in a viewport of 200 x 300 has scales 2 and 3, takes 2 for both and gives a
        // frame of 200 x 200.
        if (mapMode == MmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        layout.Frame = QRectF(viewportOrigin.value_or(QPointF()), QSizeF(extent->width() * sx, extent->height() * sy))
                           .normalized();
    } else if (validExtent) {
        // A negative extent, such as that of a window whose y axis points up, is valid;
        // normalising makes it a proper rectangle.
        layout.Frame = QRectF(origin.value_or(QPointF()), *extent).normalized();
    } else {
        // Plays the file once without a painter, only to collect the bounds. The unit frame gives
        // window and viewport the same origin and size, so playback starts with one logical unit
        // equal to one unit of the bounds. The wide clip rectangle stands in for no clipping.
        GdiCanvas measure(nullptr, QTransform(), QRectF(-1e6, -1e6, 2e6, 2e6), layout.PixelsPerMm);
        MetafileLayout unit;
        unit.Frame = QRectF(0, 0, 1, 1);
        PlayWmf(bytes, measure, unit);
        layout.Frame = measure.Bounds();
    }
    if (layout.Frame.isEmpty())
        return std::nullopt;
    layout.Natural = layout.Frame.size();
    return layout;
}

// Throws MetafileDamaged before touching the canvas when the header is wrong, but in mid-play when
// a record is, so what was drawn up to there stays on the canvas.
void PlayWmf(ByteView bytes, GdiCanvas& canvas, const MetafileLayout& layout) {
    auto header = ReadHeader(bytes);
    if (!header)
        throw MetafileDamaged{};
    // The window the records set maps onto the frame, as when a WMF is played into a picture box.
    DcState& s = canvas.State();
    // Window and viewport both start as the frame, which maps units one to one. If the frame is
    // 200 x 100 and a record then sets a window of 400 x 200, each logical unit covers half a
    // frame unit.
    s.MapMode = MmAnisotropic;
    s.WindowOrg = s.ViewportOrg = layout.Frame.topLeft();
    s.WindowExt = s.ViewportExt = layout.Frame.size();
    canvas.MappingChanged();
    ForEachRecord(bytes, *header, [&](uint16_t function, ByteView p) { PlayRecord(canvas, function, p); });
}

} // namespace kavro::metafile
