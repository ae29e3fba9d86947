// Rendering a 500-record WMF at 800 x 600 against drawing the same shapes with QPainter directly.

#include "pictures/Metafile.h"

#include "pictures/MetafileWriter.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using kavro::test::Ref;
using kavro::test::WmfWriter;

// One fixed list of shapes is drawn in two ways: written out as a metafile that RenderMetafile
// plays, and painted directly with QPainter. For the ratio to mean anything both must paint the
// same picture, so colours, coordinates, corner sizes and scale in DrawDirectly mirror what
// MakeWmf records. The metafile and the shapes are made from a fixed seed, and the metafile is
// finished before timing starts.
struct Shape {
    int Kind; // 0 rectangle, 1 ellipse, 2 polygon, 3 rounded rectangle
    QRect Box;
    int Brush;
};

constexpr int BrushCount = 8;
// Red sits in the lowest byte, then green, then blue; DrawDirectly takes the values apart in that
// order.
const uint32_t Colours[BrushCount] = {Ref(255, 0, 0),   Ref(0, 160, 0),   Ref(0, 0, 255),  Ref(255, 200, 0),
                                      Ref(255, 0, 255), Ref(0, 200, 200), Ref(90, 90, 90), Ref(250, 128, 114)};

std::vector<Shape> MakeShapes() {
    std::vector<Shape> shapes;
    uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245 + 12345;
        return int((seed >> 8) % uint32_t(n));
    };
    // Three mapping and mode records, 8 brushes, then two records per shape (select, draw) and the end: 500 in all.
    for (int i = 0; i < 244; ++i) {
        // Corners start below 900 and 650 and sides are 20 to 99 long, so the shapes stay inside
        // the 1000 x 750 window.
        int x = next(900), y = next(650);
        shapes.push_back({i % 4, QRect(x, y, 20 + next(80), 20 + next(80)), next(BrushCount)});
    }
    return shapes;
}

// Used by both sides, so they draw the same three points.
QPolygon Triangle(QRect r) {
    return QPolygon({r.bottomLeft(), QPoint(r.center().x(), r.top()), r.bottomRight()});
}

std::string MakeWmf(const std::vector<Shape>& shapes, int* records) {
    WmfWriter w(QRect(0, 0, 1000, 750), 1000);
    w.WindowOrg(0, 0);
    w.WindowExt(1000, 750);
    w.BkMode(1);
    // Counts the three records just written; brushes, shapes and the end record are added as they
    // come.
    int count = 3;
    for (uint32_t c : Colours)
        w.CreateBrush(0, c), ++count;
    for (const Shape& s : shapes) {
        // Brushes are selected by index, which relies on their having been created first and in
        // the order of Colours.
        w.Select(s.Brush);
        QRect r = s.Box;
        switch (s.Kind) {
        case 0:
            w.Rectangle(r.left(), r.top(), r.right(), r.bottom());
            break;
        case 1:
            w.Ellipse(r.left(), r.top(), r.right(), r.bottom());
            break;
        case 2: {
            QPolygon t = Triangle(r);
            w.Polygon({t[0], t[1], t[2]});
            break;
        }
        default:
            w.RoundRect(r.left(), r.top(), r.right(), r.bottom(), 16, 16);
            break;
        }
        count += 2;
    }
    *records = count + 1;
    // The count comes to 3 + 8 + 2 * 244 + 1 = 500, the last being the end record.
    return w.Finish();
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = MakeShapes();
    return shapes;
}

void RenderWmf(benchmark::State& state) {
    int records = 0;
    std::string wmf = MakeWmf(Shapes(), &records);
    for (auto _ : state) {
        QImage image = kavro::RenderMetafile(wmf, QSize(800, 600));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["records"] = records;
}

void DrawDirectly(benchmark::State& state) {
    for (auto _ : state) {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before painting.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Maps the metafile's window to the image: 800 / 1000 and 600 / 750 are both 0.8.
        painter.setTransform(QTransform::fromScale(0.8, 0.8));
        QPen pen(Qt::black, 1);
        // A cosmetic pen stays one pixel wide whatever the scale; otherwise the outline would
        // shrink to 0.8.
        pen.setCosmetic(true);
        painter.setPen(pen);
        for (const Shape& s : Shapes()) {
            uint32_t c = Colours[s.Brush];
            painter.setBrush(QColor(int(c & 255), int((c >> 8) & 255), int(c >> 16)));
            // QRect's right edge is left + width - 1. For a box at 10 that is 20 wide it is 29,
            // the same number that MakeWmf writes.
            QRectF r(s.Box.topLeft(), s.Box.bottomRight());
            switch (s.Kind) {
            case 0:
                painter.drawRect(r);
                break;
            case 1:
                painter.drawEllipse(r);
                break;
            case 2:
                painter.drawPolygon(Triangle(s.Box));
                break;
            default:
                // QPainter takes radii, while the metafile record takes the full width and height
                // of the corner ellipse, so 16 there is 8 here.
                painter.drawRoundedRect(r, 8, 8);
                break;
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(RenderWmf)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawDirectly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    return kavro::bench::RunWithRatios(argc, argv, {{"RenderWmf / DrawDirectly", "RenderWmf", "DrawDirectly", 3.0}});
}
