/*
 * Draws lines, shapes, arcs and filled paths from logical coordinates, turning them into output
 * pixels and then painting them or, without a painter, growing a bounding rectangle. Shape methods
 * map their points through the cached transform and mostly end in Draw or DrawPolygon, which call
 * Prepare to bring the painter's clip, pen and brush up to date. Four dirty flags decide what is
 * rebuilt, so code that changes the state directly must raise the matching flag. While a path is
 * open, shapes are appended to it in output pixels instead of being painted, and FillPath or
 * ClipToPath later consumes it.
 */
#include "pictures/GdiCanvas.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kavro::metafile {
namespace {

// Limits that keep damaged or hostile files cheap to draw: coordinates, pen widths,
// the saved-state stack and the object table are capped.
constexpr double MaxCoordinate = 1e6;
constexpr double MaxPenWidth = 1e4;
constexpr size_t MaxSavedStates = 1024;
constexpr size_t MaxObjects = 16384;
// Each clip change combines paths; a clip more complex than this falls back to its bounding box.
constexpr int MaxClipElements = 4096;

// The bounding box contains the whole path, so the fallback can let more through the clip but does
// not cut off anything the exact clip would show.
QPainterPath Simple(const QPainterPath& path) {
    if (path.elementCount() <= MaxClipElements)
        return path;
    QPainterPath box;
    box.addRect(path.boundingRect());
    return box;
}

// Non-finite values are caught before the clamp because std::clamp would pass a NaN through
// unchanged.
double Tame(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -MaxCoordinate, MaxCoordinate);
}

bool IsFinite(const QTransform& t) {
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v))
            return false;
    return true;
}

// Values above 4 all give the diagonal cross, so an out-of-range hatch still draws a pattern.
Qt::BrushStyle HatchStyle(uint32_t hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

} // namespace

GdiCanvas::GdiCanvas(QPainter* painter, const QTransform& reference, QRectF output, QSizeF pixelsPerMm)
    : painter_(painter), reference_(reference), output_(output), pixelsPerMm_(pixelsPerMm) {}

// Builds the logical-to-output transform on demand and caches it until the mapping is marked as
// changed. The returned reference points at the cached member, so a later rebuild changes what it
// refers to.
const QTransform& GdiCanvas::Transform() {
    if (!transformDirty_)
        return transform_;
    transformDirty_ = false;
    penDirty_ = true; // pen widths follow the scale
    const DcState& s = state_;
    double sx = 1, sy = 1;
    switch (s.MapMode) {
    case MmIsotropic:
    case MmAnisotropic: {
        // A zero window extent is replaced by 1 to avoid dividing by zero.
        double wx = s.WindowExt.width() == 0 ? 1 : s.WindowExt.width();
        double wy = s.WindowExt.height() == 0 ? 1 : s.WindowExt.height();
        sx = s.ViewportExt.width() / wx;
        sy = s.ViewportExt.height() / wy;
        // Isotropic mode uses the smaller magnitude on both axes but keeps each sign, so a flipped
        // axis stays flipped: factors 2 and -0.5 become 0.5 and -0.5.
        if (s.MapMode == MmIsotropic) {
            double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    case MmLoMetric:
    case MmHiMetric:
    case MmLoEnglish:
    case MmHiEnglish:
    case MmTwips: {
        // Indexed by the distance from MmLoMetric, so the entries must stay in the order of the
        // enum. The last one is a twip: 1440 units make 25.4 mm, one inch.
        static constexpr double mmPerUnit[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        double u = mmPerUnit[s.MapMode - MmLoMetric];
        sx = u * pixelsPerMm_.width();
        sy = -u * pixelsPerMm_.height(); // y grows upwards in these modes
        break;
    }
    default:
        break;
    }
    // The offsets make the window origin land on the viewport origin. With sx 0.5, window origin
    // 100 and viewport origin 20 the offset is 20 - 50 = -30, and x = 100 maps to 50 - 30 = 20.
    QTransform page(sx, 0, 0, sy, s.ViewportOrg.x() - s.WindowOrg.x() * sx, s.ViewportOrg.y() - s.WindowOrg.y() * sy);
    // Qt applies the left factor first: world, then page, then reference device to output pixels.
    // Swapping factors changes the result once there is an offset or rotation.
    transform_ = s.World * page * reference_;
    // Overflowing factors collapse the transform to zero, so points map to the origin instead of
    // carrying NaN or infinity into Qt.
    if (!IsFinite(transform_))
        transform_ = QTransform(0, 0, 0, 0, 0, 0);
    return transform_;
}

QPointF GdiCanvas::Map(QPointF p) {
    QPointF q = Transform().map(p);
    return {Tame(q.x()), Tame(q.y())};
}

QPolygonF GdiCanvas::Map(const QPolygonF& p) {
    QPolygonF out(p.size());
    for (qsizetype i = 0; i < p.size(); ++i)
        out[i] = Map(p[i]);
    return out;
}

// One factor for lengths such as pen widths: the square root of the area scale. Axis scales of 2
// and 8 give sqrt(16) = 4, and the absolute value keeps mirrored mappings valid.
double GdiCanvas::DeviceScale() {
    return std::sqrt(std::abs(Transform().determinant()));
}

// Copies the whole drawing state, including clip and current position. The object table and the
// path being recorded are not part of it, so Restore leaves them alone.
void GdiCanvas::Save() {
    if (saved_.size() < MaxSavedStates)
        saved_.push_back(state_);
}

// Negative values count back from the newest state and positive ones count from 1 at the oldest.
// With three saved states, -1 and 3 both give index 2. Zero or a value outside the stack changes
// nothing.
void GdiCanvas::Restore(int which) {
    int64_t index = which < 0 ? int64_t(saved_.size()) + which : int64_t(which) - 1;
    if (index < 0 || index >= int64_t(saved_.size()))
        return;
    state_ = std::move(saved_[size_t(index)]);
    // Drops the restored state together with those saved after it, so they cannot be restored
    // again.
    saved_.resize(size_t(index));
    // The painter still holds the settings of the state just left, so everything derived from the
    // state has to be rebuilt.
    transformDirty_ = penDirty_ = brushDirty_ = clipDirty_ = true;
}

// Takes the first empty slot, which makes slot numbers depend on the order of creations and
// deletions. A GdiOther counts as occupied; leaving such objects out would shift the numbers of
// later ones. A full table ignores the object.
void GdiCanvas::AddObject(GdiObject object) {
    size_t i = 0;
    while (i < objects_.size() && !std::holds_alternative<std::monostate>(objects_[i]))
        ++i;
    if (i == objects_.size()) {
        if (objects_.size() >= MaxObjects)
            return;
        objects_.emplace_back();
    }
    objects_[i] = std::move(object);
}

// Replaces whatever the slot holds. Growing the table leaves the slots in between empty: storing
// at index 5 in an empty table creates empty slots 0 to 4.
void GdiCanvas::PutObject(uint32_t index, GdiObject object) {
    if (index >= MaxObjects)
        return;
    if (index >= objects_.size())
        objects_.resize(index + 1);
    objects_[index] = std::move(object);
}

// Copies the object into the state, so deleting or replacing the slot afterwards does not affect
// the current pen, brush or font. Empty slots and GdiOther entries select nothing.
void GdiCanvas::SelectObject(uint32_t index) {
    if (index >= objects_.size())
        return;
    const GdiObject& o = objects_[index];
    if (auto* pen = std::get_if<GdiPen>(&o))
        state_.Pen = *pen, penDirty_ = true;
    else if (auto* brush = std::get_if<GdiBrush>(&o))
        state_.Brush = *brush, brushDirty_ = true;
    else if (auto* font = std::get_if<GdiFont>(&o))
        state_.Font = *font;
}

void GdiCanvas::SelectStockObject(uint32_t id) {
    static const QColor brushes[] = {Qt::white, QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0x80),
                                     QColor(0x40, 0x40, 0x40), Qt::black};
    // The array has five entries for ids 0 to 4, so 18 must be handled before indexing.
    if (id <= 4 || id == 18) {
        state_.Brush = GdiBrush{0, id == 18 ? QColor(Qt::white) : brushes[id], 0, {}};
    } else if (id == 5) {
        state_.Brush = GdiBrush{1, Qt::white, 0, {}};
    } else if (id == 6 || id == 7 || id == 19) {
        state_.Pen = GdiPen{};
        state_.Pen.Color = id == 6 ? Qt::white : Qt::black;
    } else if (id == 8) {
        state_.Pen = GdiPen{};
        // Style 5 is the value PenVisible treats as no pen, just as brush style 1 above means no
        // brush.
        state_.Pen.Style = 5;
    } else if (id >= 10 && id <= 17) {
        state_.Font = GdiFont{};
    }
    penDirty_ = brushDirty_ = true;
}

void GdiCanvas::DeleteObject(uint32_t index) {
    if (index < objects_.size())
        objects_[index] = std::monostate{};
}

// For stock brushes a temporary canvas without a painter runs the normal stock selection, and its
// brush is read back. This canvas's own selection stays untouched. An empty slot or one holding
// another kind of object gives nullopt.
std::optional<GdiBrush> GdiCanvas::BrushObject(uint32_t index) const {
    if (index & 0x80000000) {
        GdiCanvas stock(nullptr, QTransform(), QRectF(), QSizeF());
        stock.SelectStockObject(index & 0x7FFFFFFF);
        return stock.state_.Brush;
    }
    if (index < objects_.size())
        if (auto* brush = std::get_if<GdiBrush>(&objects_[index]))
            return *brush;
    return std::nullopt;
}

// Pushes changed settings to the painter, which must not be null here. Pen and brush are skipped
// when the caller does not need them, and their flags then stay raised for a later call.
void GdiCanvas::Prepare(bool pen, bool brush) {
    if (clipDirty_) {
        clipDirty_ = false;
        if (state_.Clipped)
            painter_->setClipPath(state_.Clip);
        else
            painter_->setClipping(false);
    }
    if (pen && penDirty_) {
        penDirty_ = false;
        const GdiPen& p = state_.Pen;
        // Scales the width to output pixels with a minimum of one, so thin lines stay visible:
        // width 3 at scale 0.2 gives 0.6 and is drawn as 1.
        double width = std::clamp((p.Geometric || p.Width > 0 ? p.Width : 0) * DeviceScale(), 1.0, MaxPenWidth);
        QPen qpen(p.Color, width);
        switch (p.Style & 0x0F) {
        case 1:
            qpen.setStyle(Qt::DashLine);
            break;
        case 2:
        case 8:
            qpen.setStyle(Qt::DotLine);
            break;
        case 3:
            qpen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            qpen.setStyle(Qt::DashDotDotLine);
            break;
        case 7: {
            // Qt measures dashes in pen widths, not pixels. A dash of 6 units at scale 0.5 with a
            // 1 pixel pen becomes 6 * 0.5 / 1 = 3.
            QList<qreal> pattern;
            for (double d : p.Dashes)
                pattern.append(std::clamp(d * DeviceScale() / width, 0.1, 1000.0));
            // Qt needs an even number of entries, dash and gap in turn, so an odd list is doubled:
            // three entries become six, with dashes and gaps swapped in the second half.
            if (pattern.size() % 2)
                pattern.append(pattern);
            if (!pattern.isEmpty())
                qpen.setDashPattern(pattern);
            break;
        }
        default:
            break;
        }
        uint32_t cap = p.Style & 0x0F00, join = p.Style & 0xF000;
        qpen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
        qpen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
        painter_->setPen(qpen);
    }
    if (brush && brushDirty_) {
        brushDirty_ = false;
        const GdiBrush& b = state_.Brush;
        if (b.Style == 0)
            painter_->setBrush(b.Color);
        else if (b.Style == 2)
            painter_->setBrush(QBrush(b.Color, HatchStyle(b.Hatch)));
        else if (!b.Pattern.isNull())
            painter_->setBrush(QBrush(b.Pattern));
        else
            painter_->setBrush(b.Color);
        // The background fills the gaps of hatch patterns when opaque. It is updated along with
        // the brush, so a change to BkOpaque or BkColor has to raise the brush flag.
        painter_->setBackgroundMode(state_.BkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
        painter_->setBackground(state_.BkColor);
    }
}

// Widens the bounds by half the pen width on each side, since a stroke is centred on its outline.
// Width 4 at scale 2 covers 8 pixels and adds 4 per side.
void GdiCanvas::AddBounds(const QRectF& r, bool stroke) {
    QRectF b = r;
    if (stroke && PenVisible()) {
        double half = state_.Pen.Width * DeviceScale() / 2;
        b.adjust(-half, -half, half, half);
    }
    bounds_ = bounds_.isNull() ? b : bounds_.united(b);
}

// Takes a path already in output pixels. While a path is being recorded, fill and stroke are
// ignored, because FillPath decides them later.
void GdiCanvas::Draw(const QPainterPath& devicePath, bool fill, bool stroke) {
    if (pathOpen_) {
        path_.addPath(devicePath);
        return;
    }
    fill = fill && BrushVisible();
    stroke = stroke && PenVisible();
    if (!fill && !stroke)
        return;
    QPainterPath path = devicePath;
    QRectF extent = path.controlPointRect();
    // Curves are mapped as whole paths and skip the per-point clamp in Map, so their size is
    // checked here. Oversized paths are cut to the output area plus a margin of 10,000 pixels on
    // each side.
    if (!std::isfinite(extent.width()) || !std::isfinite(extent.height()) || extent.width() > MaxCoordinate ||
        extent.height() > MaxCoordinate) {
        QPainterPath limit;
        limit.addRect(output_.adjusted(-1e4, -1e4, 1e4, 1e4));
        path = path.intersected(limit);
    }
    path.setFillRule(state_.FillRule);
    if (!painter_) {
        AddBounds(path.boundingRect(), stroke);
        return;
    }
    Prepare(stroke, fill);
    if (!stroke)
        painter_->setPen(Qt::NoPen);
    if (!fill)
        painter_->setBrush(Qt::NoBrush);
    painter_->drawPath(path);
    // The painter now holds NoPen or NoBrush instead of the selected one. Raising the flag makes
    // the next Prepare set it again; otherwise later shapes would lose their outline or fill.
    if (!stroke)
        penDirty_ = true;
    if (!fill)
        brushDirty_ = true;
}

// Counterpart of Draw for plain point lists. Filling implies a closed figure; without it the
// points are drawn as an open line, which leaves the painter's brush unused and so needs no brush
// reset.
void GdiCanvas::DrawPolygon(const QPolygonF& device, bool fill, bool stroke) {
    if (pathOpen_) {
        path_.addPolygon(device);
        if (fill)
            path_.closeSubpath();
        figureOpen_ = !fill;
        return;
    }
    fill = fill && BrushVisible();
    stroke = stroke && PenVisible();
    if ((!fill && !stroke) || device.isEmpty())
        return;
    if (!painter_) {
        AddBounds(device.boundingRect(), stroke);
        return;
    }
    Prepare(stroke, fill);
    if (!stroke) {
        painter_->setPen(Qt::NoPen);
        penDirty_ = true;
    }
    if (fill) {
        painter_->drawPolygon(device, state_.FillRule);
    } else {
        painter_->drawPolyline(device);
    }
}

// The position is kept in logical units, so a mapping change before the next line affects where
// that line starts.
void GdiCanvas::MoveTo(QPointF p) {
    state_.Position = p;
    if (pathOpen_) {
        path_.moveTo(Map(p));
        figureOpen_ = true;
    }
}

void GdiCanvas::LineTo(QPointF p) {
    PolylineTo(QPolygonF{p});
}

void GdiCanvas::Polyline(const QPolygonF& points) {
    if (points.size() < 2)
        return;
    // Starts a new figure in the path and, unlike PolylineTo, neither uses nor moves the current
    // position.
    if (pathOpen_) {
        path_.moveTo(Map(points[0]));
        figureOpen_ = true;
        for (qsizetype i = 1; i < points.size(); ++i)
            path_.lineTo(Map(points[i]));
        return;
    }
    DrawPolygon(Map(points), false, true);
}

void GdiCanvas::PolylineTo(const QPolygonF& points) {
    if (points.isEmpty())
        return;
    if (pathOpen_) {
        // With no figure open, as after BeginPath or CloseFigure, the line must start at the
        // current position. Otherwise it continues from the path's last point.
        if (!figureOpen_)
            path_.moveTo(Map(state_.Position));
        figureOpen_ = true;
        for (QPointF p : points)
            path_.lineTo(Map(p));
    } else {
        QPolygonF line;
        line.reserve(points.size() + 1);
        line << state_.Position << points;
        DrawPolygon(Map(line), false, true);
    }
    // Updated last because the old position is the starting point above.
    state_.Position = points.back();
}

void GdiCanvas::PolyBezier(const QPolygonF& points, bool fromPosition) {
    // Without fromPosition the first point is the start and the curves begin at index 1. Each
    // curve takes three points: two controls and an end.
    qsizetype first = fromPosition ? 0 : 1;
    if (points.size() < first + 3)
        return;
    QPainterPath path;
    QPointF start = fromPosition ? state_.Position : points[0];
    path.moveTo(Map(start));
    for (qsizetype i = first; i + 2 < points.size(); i += 3)
        path.cubicTo(Map(points[i]), Map(points[i + 1]), Map(points[i + 2]));
    // The position moves to the end of the last complete curve. With 7 points there are two
    // curves, so it becomes points[5], and the leftover point is ignored.
    if (fromPosition)
        state_.Position = points[first + ((points.size() - first) / 3) * 3 - 1];
    if (pathOpen_) {
        if (fromPosition && figureOpen_) {
            // Element 0 is the path's own start. Skipping it and copying the curves in threes
            // continues the open figure, where addPath would begin a new one.
            for (int i = 1; i < path.elementCount(); i += 3)
                path_.cubicTo(path.elementAt(i), path.elementAt(i + 1), path.elementAt(i + 2));
        } else {
            path_.addPath(path);
        }
        figureOpen_ = true;
        return;
    }
    Draw(path, false, true);
}

void GdiCanvas::Polygon(const QPolygonF& points) {
    if (points.size() < 2)
        return;
    DrawPolygon(Map(points), true, true);
}

// All polygons go into one path so that the fill rule applies across them: with odd-even filling,
// a polygon inside another cuts a hole.
void GdiCanvas::PolyPolygon(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    for (const QPolygonF& p : polygons)
        if (p.size() >= 2)
            path.addPath(ClosedPath(Map(p)));
    Draw(path, true, true);
}

void GdiCanvas::PolyPolyline(const std::vector<QPolygonF>& polylines) {
    for (const QPolygonF& p : polylines)
        Polyline(p);
}

void GdiCanvas::Rectangle(QRectF r) {
    const QTransform& t = Transform();
    // Without rotation or shear the result is still an upright rectangle, and drawRect can paint
    // it. Recording, measuring and slanted mappings take the polygon route below.
    if (!pathOpen_ && painter_ && t.m12() == 0 && t.m21() == 0) {
        // Normalized after mapping because a flipped axis swaps the corners.
        QRectF device = QRectF(Map(r.topLeft()), Map(r.bottomRight())).normalized();
        bool fill = BrushVisible(), stroke = PenVisible();
        if (!fill && !stroke)
            return;
        Prepare(stroke, fill);
        if (!stroke) {
            painter_->setPen(Qt::NoPen);
            penDirty_ = true;
        }
        if (!fill) {
            painter_->setBrush(Qt::NoBrush);
            brushDirty_ = true;
        }
        painter_->drawRect(device);
        return;
    }
    DrawPolygon(Map(QPolygonF(r.normalized())), true, true);
}

void GdiCanvas::RoundRect(QRectF r, QSizeF corner) {
    QPainterPath path;
    // The corner size is the full width and height of the rounding ellipse, while Qt expects
    // radii, hence the halving.
    path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    Draw(Transform().map(path), true, true);
}

void GdiCanvas::Ellipse(QRectF r) {
    QPainterPath path;
    path.addEllipse(r.normalized());
    Draw(Transform().map(path), true, true);
}

// Builds the arc in logical space and returns it in output pixels, while endPoint is filled in
// logical units for use as the current position. A box without area gives an empty path, which
// also avoids dividing by a zero radius.
QPainterPath GdiCanvas::ArcPath(ArcKind kind, QRectF box, QPointF start, QPointF end, QPointF* endPoint) {
    QRectF b = box.normalized();
    QPainterPath path;
    if (b.width() <= 0 || b.height() <= 0)
        return path;
    QPointF c = b.center();
    double rx = b.width() / 2, ry = b.height() / 2;
    // Start and end give directions from the centre and need not lie on the ellipse. Dividing by
    // the radii yields the ellipse angle Qt expects, and y is negated because Qt's angles run
    // counter-clockwise. In a 200 by 100 box at the origin, (100, 0) gives atan2(1, 0) = 90
    // degrees.
    auto angle = [&](QPointF p) { return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx)); };
    double a0 = angle(start), a1 = angle(end);
    // GDI turns counter-clockwise as seen on the output; a mirrored mapping reverses that in logical space.
    bool counterClockwise = state_.Clockwise == (Transform().determinant() < 0);
    // Adding 720 keeps the dividend positive, so fmod gives a value from 0 up to 360. From 0 to 90
    // degrees the sweep is 90 counter-clockwise, or -(630 mod 360) = -270 clockwise. Equal angles
    // mean a full ellipse, handled next.
    double sweep = counterClockwise ? std::fmod(a1 - a0 + 720, 360) : -std::fmod(a0 - a1 + 720, 360);
    if (sweep == 0)
        sweep = counterClockwise ? 360 : -360;
    if (kind == ArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(b, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(b, a0);
        if (kind == ArcKind::ArcTo) {
            // The arc's start has to be read before the path is replaced by one that begins at the
            // current position and runs in a line to it.
            QPointF arcStart = path.currentPosition();
            path = QPainterPath(state_.Position);
            path.lineTo(arcStart);
        }
        path.arcTo(b, a0, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
    }
    if (endPoint) {
        QPainterPath probe;
        probe.arcMoveTo(b, a0 + sweep);
        *endPoint = probe.currentPosition();
    }
    return Transform().map(path);
}

void GdiCanvas::Arc(ArcKind kind, QRectF box, QPointF start, QPointF end) {
    QPointF last;
    QPainterPath path = ArcPath(kind, box, start, end, &last);
    bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
    if (kind == ArcKind::ArcTo)
        state_.Position = last;
    // Open arcs are recorded here because ArcTo has to join the current figure, which addPath
    // would not do. Chords and pies are closed figures of their own and go through Draw, which
    // appends them.
    if (pathOpen_ && !closed) {
        if (kind == ArcKind::ArcTo && figureOpen_)
            path_.connectPath(path);
        else
            path_.addPath(path);
        figureOpen_ = true;
        return;
    }
    Draw(path, closed, true);
}

void GdiCanvas::AngleArc(QPointF center, double radius, double startDegrees, double sweepDegrees) {
    if (!std::isfinite(radius) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    radius = std::clamp(radius, 0.0, MaxCoordinate);
    // Up to ten full turns are kept in either direction; the cap bounds the number of curve
    // segments an arc can produce.
    sweepDegrees = std::clamp(sweepDegrees, -3600.0, 3600.0);
    startDegrees = std::fmod(startDegrees, 360);
    QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // The path is built in logical units: a line from the current position to the arc's start,
    // then the arc. Its end becomes the new position before the path is mapped to output pixels.
    QPainterPath path(state_.Position);
    QPainterPath probe;
    probe.arcMoveTo(box, startDegrees);
    path.lineTo(probe.currentPosition());
    path.arcTo(box, startDegrees, sweepDegrees);
    state_.Position = path.currentPosition();
    QPainterPath device = Transform().map(path);
    if (pathOpen_) {
        path_.connectPath(device);
        figureOpen_ = true;
        return;
    }
    Draw(device, false, true);
}

// The rectangles are in reference-device pixels, so only the reference transform applies and the
// logical mapping is bypassed. The brush is swapped in for a single Draw, and the selected brush
// and pen are put back afterwards.
void GdiCanvas::FillDeviceRects(const std::vector<QRectF>& referenceRects, const GdiBrush& brush) {
    QPainterPath path;
    for (const QRectF& r : referenceRects)
        path.addPolygon(reference_.map(QPolygonF(r))), path.closeSubpath();
    GdiBrush selected = state_.Brush;
    GdiPen pen = state_.Pen;
    state_.Brush = brush;
    state_.Pen.Style = 5;
    brushDirty_ = penDirty_ = true;
    Draw(path, true, false);
    state_.Brush = selected;
    state_.Pen = pen;
    // The painter still holds the temporary brush, so the flags must be raised again after the
    // state is restored.
    brushDirty_ = penDirty_ = true;
}

// The clip is stored in output pixels, so later mapping changes do not move it. With no clip set,
// the rectangle itself becomes the clip.
void GdiCanvas::IntersectClip(QRectF r) {
    QPainterPath p = ClosedPath(Map(QPolygonF(r.normalized())));
    state_.Clip = Simple(state_.Clipped ? state_.Clip.intersected(p) : p);
    state_.Clipped = true;
    clipDirty_ = true;
}

void GdiCanvas::ExcludeClip(QRectF r) {
    // Subtracting needs an area to start from, so an unclipped state counts as the whole output
    // rectangle.
    QPainterPath all;
    all.addRect(output_);
    QPainterPath base = state_.Clipped ? state_.Clip : all;
    state_.Clip = Simple(base.subtracted(ClosedPath(Map(QPolygonF(r.normalized())))));
    state_.Clipped = true;
    clipDirty_ = true;
}

void GdiCanvas::CombineClip(const QPainterPath& referencePath, int mode) {
    QPainterPath p = Simple(reference_.map(referencePath));
    QPainterPath all;
    all.addRect(output_);
    QPainterPath base = state_.Clipped ? state_.Clip : all;
    switch (mode) {
    case 1:
        state_.Clip = base.intersected(p);
        break;
    case 2:
        state_.Clip = base.united(p);
        break;
    case 3:
        // Union minus intersection leaves the areas covered by exactly one of the two regions.
        state_.Clip = base.united(p).subtracted(base.intersected(p));
        break;
    case 4:
        state_.Clip = base.subtracted(p);
        break;
    default:
        state_.Clip = p;
        break;
    }
    // Combining two paths can add elements even when both were small, so the result is limited
    // again.
    state_.Clip = Simple(state_.Clip);
    state_.Clipped = true;
    clipDirty_ = true;
}

void GdiCanvas::ResetClip() {
    state_.Clipped = false;
    state_.Clip = QPainterPath();
    clipDirty_ = true;
}

// Discards a path still being recorded. Lines that follow start at the current position, since no
// figure is open yet.
void GdiCanvas::BeginPath() {
    path_ = QPainterPath();
    pathOpen_ = true;
    figureOpen_ = false;
}

void GdiCanvas::AbortPath() {
    path_ = QPainterPath();
    pathOpen_ = false;
}

void GdiCanvas::CloseFigure() {
    if (pathOpen_) {
        path_.closeSubpath();
        figureOpen_ = false;
    }
}

void GdiCanvas::FillPath(bool fill, bool stroke) {
    // Recording must end before Draw is called; otherwise Draw would append the path to itself
    // instead of painting it. The stored path is cleared as well, so a second call has nothing to
    // paint.
    pathOpen_ = false;
    QPainterPath path = path_;
    path_ = QPainterPath();
    Draw(path, fill, stroke);
}

void GdiCanvas::ClipToPath(int mode) {
    pathOpen_ = false;
    QPainterPath path = path_;
    path_ = QPainterPath();
    // Set before combining because the fill rule decides which areas of a self-crossing path count
    // as inside.
    path.setFillRule(state_.FillRule);
    // The path is in output pixels, but CombineClip expects reference-device pixels and applies
    // the reference transform itself. Mapping through the inverse first cancels that step.
    CombineClip(reference_.inverted().map(path), mode);
}

} // namespace kavro::metafile
