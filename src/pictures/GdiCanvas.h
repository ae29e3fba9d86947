#pragma once
// The drawing state that WMF and EMF records change (objects, pen, brush, font, colours, mapping,
// clipping, the saved-state stack) and the drawing they do, onto a QPainter in output pixels.
// With no painter the canvas only measures: it collects the bounds of what would be drawn.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

class QPainter;

namespace kavro::metafile {

enum MapMode : int {
    MmText = 1,
    MmLoMetric,
    MmHiMetric,
    MmLoEnglish,
    MmHiEnglish,
    MmTwips,
    MmIsotropic,
    MmAnisotropic
};

struct GdiPen {
    uint32_t Style = 0; ///< PS_* style, end cap and join bits
    double Width = 0;   ///< logical units; 0 is one pixel
    bool Geometric = false;
    QColor Color = Qt::black;
    std::vector<double> Dashes; ///< user dash pattern in logical units
};

struct GdiBrush {
    uint32_t Style = 0; ///< BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, pattern otherwise
    QColor Color = Qt::white;
    uint32_t Hatch = 0;
    QImage Pattern;
};

struct GdiFont {
    double Height = 0; ///< negative: character height, positive: cell height (logical units)
    double Width = 0;
    int Escapement = 0; ///< tenths of a degree, counter-clockwise
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t Charset = 1;
    uint8_t PitchAndFamily = 0;
    QString Face;
};

/// A palette or region: it takes a slot of the object table but draws nothing.
struct GdiOther {};

using GdiObject = std::variant<std::monostate, GdiPen, GdiBrush, GdiFont, GdiOther>;

struct DcState {
    GdiPen Pen;
    GdiBrush Brush;
    GdiFont Font;
    QColor TextColor = Qt::black;
    QColor BkColor = Qt::white;
    bool BkOpaque = true;
    Qt::FillRule FillRule = Qt::OddEvenFill;
    uint32_t TextAlign = 0;
    bool Clockwise = false;
    int MapMode = MmText;
    QPointF WindowOrg, ViewportOrg;
    QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
    QTransform World;
    QPointF Position; ///< current position, logical
    bool Clipped = false;
    QPainterPath Clip; ///< output pixels
};

/// Text as GDI draws it: reference point, options and the optional per-character advances.
struct GdiText {
    QPointF Reference;
    QString Text;
    std::vector<double> Dx; ///< logical units, one per UTF-16 unit (may be empty)
    uint32_t Options = 0;   ///< ETO_OPAQUE 2, ETO_CLIPPED 4
    std::optional<QRectF> Rect;
};

class GdiCanvas {
public:
    /// `reference` maps reference-device pixels to output pixels; `pixelsPerMm` is the reference
    /// device's resolution for the metric and English mapping modes.
    GdiCanvas(QPainter* painter, const QTransform& reference, QRectF output, QSizeF pixelsPerMm);

    DcState& State() { return state_; }
    void MappingChanged() { transformDirty_ = true; }
    void DrawingChanged() { penDirty_ = brushDirty_ = true; }
    void ClipChanged() { clipDirty_ = true; }
    const QTransform& Transform();

    void Save();
    void Restore(int which);

    // Object table: WMF puts each new object into the lowest free slot, EMF names the slot.
    void AddObject(GdiObject object);
    void PutObject(uint32_t index, GdiObject object);
    void SelectObject(uint32_t index);
    void SelectStockObject(uint32_t id);
    void DeleteObject(uint32_t index);
    /// The brush in a slot (or a stock brush when the high bit is set), for records that name one.
    std::optional<GdiBrush> BrushObject(uint32_t index) const;

    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void Polyline(const QPolygonF& points);
    void PolylineTo(const QPolygonF& points);
    void PolyBezier(const QPolygonF& points, bool fromPosition);
    void Polygon(const QPolygonF& points);
    void PolyPolygon(const std::vector<QPolygonF>& polygons);
    void PolyPolyline(const std::vector<QPolygonF>& polylines);
    void Rectangle(QRectF r);
    void RoundRect(QRectF r, QSizeF corner);
    void Ellipse(QRectF r);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(ArcKind kind, QRectF box, QPointF start, QPointF end);
    void AngleArc(QPointF center, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(QPointF p, QColor color);
    void Text(const GdiText& text);
    /// Draws `source` (a part of `image`, rows counted from the top) into a logical rectangle.
    void Bitmap(QRectF dest, const QImage& image, QRectF source, uint32_t rop);
    /// A raster operation without a source bitmap (pattern, blackness, whiteness...).
    void PatternBlt(QRectF dest, uint32_t rop);
    void FillDeviceRects(const std::vector<QRectF>& referenceRects, const GdiBrush& brush);

    void IntersectClip(QRectF r);
    void ExcludeClip(QRectF r);
    /// Combines a region given in reference-device pixels with the clip (RGN_AND 1 ... RGN_COPY 5).
    void CombineClip(const QPainterPath& referencePath, int mode);
    void ResetClip();

    void BeginPath();
    void EndPath() { pathOpen_ = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath(bool fill, bool stroke);
    void ClipToPath(int mode);

    /// Output-pixel bounds of everything drawn (measuring canvases).
    QRectF Bounds() const { return bounds_; }

private:
    QPointF Map(QPointF p);
    QPolygonF Map(const QPolygonF& p);
    double DeviceScale();
    bool PenVisible() const { return (state_.Pen.Style & 0x0F) != 5; }
    bool BrushVisible() const { return state_.Brush.Style != 1; }
    void Prepare(bool pen, bool brush);
    void Draw(const QPainterPath& devicePath, bool fill, bool stroke);
    void DrawPolygon(const QPolygonF& device, bool fill, bool stroke);
    void AddBounds(const QRectF& r, bool stroke);
    QPainterPath ArcPath(ArcKind kind, QRectF box, QPointF start, QPointF end, QPointF* endPoint);

    QPainter* painter_;
    QTransform reference_;
    QRectF output_;
    QSizeF pixelsPerMm_;
    DcState state_;
    std::vector<DcState> saved_;
    std::vector<GdiObject> objects_;
    QTransform transform_;
    bool transformDirty_ = true;
    bool penDirty_ = true;
    bool brushDirty_ = true;
    bool clipDirty_ = true;
    bool pathOpen_ = false;
    bool figureOpen_ = false;
    QPainterPath path_; ///< output pixels
    QRectF bounds_;
};

/// Single-byte text in the code page of a font's character set (Windows-1251 for Cyrillic).
QString DecodeAnsiText(std::string_view bytes, uint8_t charset);

/// A polygon as a closed figure.
inline QPainterPath ClosedPath(const QPolygonF& polygon) {
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

/// A COLORREF (0x00BBGGRR).
inline QColor ColorRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace kavro::metafile
