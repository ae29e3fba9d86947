/*
 * Draws small scenes with the WMF and EMF writers, renders them and checks where the ink lands, so
 * that window, viewport, saved state and clipping are tested through the finished picture. The
 * helpers fix a 200 x 100 frame and select a null pen before the scene's own calls; Painted then
 * renders at that same size, so expected rectangles can be read as frame pixels. Scenes written as
 * generic lambdas go through both formats. Further tests cover the natural size of a picture,
 * requests that do not fit its aspect, and files that are cut short or claim too much.
 */
#include "pictures/Metafile.h"
#include "pictures/MetafileWriter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

using namespace kavro;
using namespace kavro::test;

namespace {

// Text mode maps one unit to one pixel, isotropic forces one scale on both axes, and anisotropic
// scales each axis on its own.
constexpr int MmText = 1, MmIsotropic = 7, MmAnisotropic = 8;

// The painted part of a 200 x 100 rendering, as a rectangle (empty when nothing was painted).
QRect Painted(const std::string& bytes) {
    // The size has the frame's own 2:1 aspect, so nothing is scaled on top of the mapping under
    // test.
    return Ink(RenderMetafile(bytes, QSize(200, 100)));
}

// Creates a new brush per call and leaves it selected. The fill has no outline only because
// callers select a null pen first.
template <typename Writer> void FillRect(Writer& w, QRect r, uint32_t color = Ref(255, 0, 0)) {
    w.Select(w.CreateBrush(0, color));
    // QRect::right() is left + width - 1, so the edges are computed from the width: a QRect(0, 0,
    // 50, 50) is written as 0,0 - 50,50.
    w.Rectangle(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

template <typename Writer> std::string Scene(Writer w, const std::function<void(Writer&)>& draw) {
    // Pen style 5 draws nothing. With a visible pen the outline would widen the painted rectangle
    // and shift the measured edges.
    w.Select(w.CreatePen(5, 0, 0));
    draw(w);
    return w.Finish();
}

// Taking std::function lets one generic lambda be passed to both Wmf and Emf, each fixing the
// writer type it is called with.
std::string Wmf(const std::function<void(WmfWriter&)>& draw) {
    return Scene(WmfWriter(QRect(0, 0, 200, 100)), draw);
}
std::string Emf(const std::function<void(EmfWriter&)>& draw) {
    return Scene(EmfWriter(QRect(0, 0, 200, 100)), draw);
}

// Compares edges, with one pixel of slack for rounding and smoothing, so a width may differ by
// two. An empty result has right and bottom at -1 and therefore fails against the rectangles
// expected here.
bool Close(QRect a, QRect b) {
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
           std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

} // namespace

TEST(Metafile, WindowAndViewportMappingPlaceTheDrawing) {
    struct Case {
        const char* name;
        std::string bytes;
        QRect expected; // output pixels
    } cases[] = {
        {"WMF window wider than the frame", Wmf([](WmfWriter& w) {
             w.MapMode(MmAnisotropic);
             w.WindowOrg(0, 0);
             // 1000 x 500 units over 200 x 100 pixels is a factor of 0.2, so 500 x 250 units
             // become 100 x 50 pixels.
             w.WindowExt(1000, 500);
             FillRect(w, QRect(0, 0, 500, 250));
         }),
         QRect(0, 0, 100, 50)},
        {"WMF window with an origin", Wmf([](WmfWriter& w) {
             // The origin is subtracted first: -100 - (-100) = 0, which puts the rectangle's
             // corner at the frame's corner.
             w.WindowOrg(-100, -50);
             w.WindowExt(200, 100);
             FillRect(w, QRect(-100, -50, 50, 50));
         }),
         QRect(0, 0, 50, 50)},
        {"WMF isotropic keeps squares square", Wmf([](WmfWriter& w) {
             w.MapMode(MmIsotropic);
             w.WindowOrg(0, 0);
             // The axes alone would scale by 200 / 400 = 0.5 and 100 / 100 = 1. Isotropic mode
             // takes the smaller for both, giving 200 x 50.
             w.WindowExt(400, 100);
             FillRect(w, QRect(0, 0, 400, 100));
         }),
         QRect(0, 0, 200, 50)},
        {"EMF device units with a window origin", Emf([](EmfWriter& w) {
             w.MapMode(MmText);
             w.WindowOrg(100, 0);
             FillRect(w, QRect(100, 0, 50, 50));
         }),
         QRect(0, 0, 50, 50)},
        {"EMF anisotropic with y upwards", Emf([](EmfWriter& w) {
             w.MapMode(MmAnisotropic);
             w.WindowExt(20, 10);
             // With y scaled by -100 / 10 = -10 from an origin at 100, y = 0 lands on 100 and y =
             // 5 on 50; x = 5 lands on 5 * 10 = 50.
             w.ViewportOrg(0, 100);
             w.ViewportExt(200, -100);
             FillRect(w, QRect(0, 0, 5, 5));
         }),
         QRect(0, 50, 50, 50)},
        {"EMF isotropic", Emf([](EmfWriter& w) {
             w.MapMode(MmIsotropic);
             w.WindowExt(100, 100);
             // The scales are 2 and 1, and the smaller one wins, so the square stays 100 pixels
             // wide instead of 200.
             w.ViewportExt(200, 100);
             FillRect(w, QRect(0, 0, 100, 100));
         }),
         QRect(0, 0, 100, 100)},
        {"EMF world transform", Emf([](EmfWriter& w) {
             // x becomes 2x + 10 and y becomes 2y, so 0..20 turns into 10..50 across and 0..40
             // down.
             w.WorldTransform(2, 0, 0, 2, 10, 0);
             FillRect(w, QRect(0, 0, 20, 20));
         }),
         QRect(10, 0, 40, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRect painted = Painted(c.bytes);
        EXPECT_TRUE(Close(painted, c.expected))
            << painted.x() << "," << painted.y() << " " << painted.width() << "x" << painted.height();
    }
}

// Without a placeable header the file states no bounds, so the size must come from the viewport.
// For the isotropic case the scales are 0.4 and 0.2; the smaller gives 1000 * 0.2 = 200 on both
// sides.
TEST(Metafile, PlainWmfWithItsOwnViewportTakesTheViewportsSize) {
    struct Case {
        const char* name;
        int mapMode;
        QSize natural;
    } cases[] = {
        {"anisotropic: the viewport's size and aspect", MmAnisotropic, QSize(400, 200)},
        {"isotropic: the window's aspect within the viewport", MmIsotropic, QSize(200, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w(QRect(), 96, false);
        w.MapMode(c.mapMode);
        w.WindowOrg(0, 0);
        w.WindowExt(1000, 1000);
        w.ViewportOrg(0, 0);
        w.ViewportExt(400, 200);
        w.Select(w.CreatePen(5, 0, 0));
        FillRect(w, QRect(0, 0, 1000, 1000));
        const std::string bytes = w.Finish();
        EXPECT_EQ(MetafileFrameSize(bytes), c.natural);
        // An empty size asks for the natural size, which must agree with what MetafileFrameSize
        // reports.
        const QImage drawn = RenderMetafile(bytes, QSize());
        EXPECT_EQ(drawn.size(), c.natural);
        EXPECT_TRUE(Close(Ink(drawn), QRect(QPoint(), c.natural))) << "the window fills the whole picture";
    }
}

TEST(Metafile, RestoringTheStateUndoesMappingAndBrush) {
    auto draw = [](auto& w) {
        w.WindowOrg(0, 0);
        w.WindowExt(200, 100);
        int red = w.CreateBrush(0, Ref(255, 0, 0));
        w.Select(red);
        w.SaveDc();
        w.WindowExt(400, 200);
        w.Select(w.CreateBrush(0, Ref(0, 0, 255)));
        w.SaveDc();
        // Were this origin still in force, the rectangle below would fall outside the picture.
        w.WindowOrg(1000, 1000);
        // -1 would stop at the second save, where the blue brush is selected, and the colour check
        // would fail.
        w.RestoreDc(-2); // back past both saves
        w.Rectangle(0, 0, 50, 50);
    };
    for (const std::string& bytes : {Wmf(draw), Emf(draw)}) {
        QImage image = RenderMetafile(bytes, QSize(200, 100));
        EXPECT_TRUE(Close(Painted(bytes), QRect(0, 0, 50, 50)));
        EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::red));
    }
}

TEST(Metafile, OutputKeepsTheFrameAspect) {
    std::string wmf = WmfWriter(QRect(0, 0, 1440, 720), 1440).Finish(); // 1 x 0.5 inch
    std::string emf = EmfWriter(QRect(0, 0, 200, 100)).Finish();
    EXPECT_TRUE(IsMetafile(wmf));
    EXPECT_TRUE(IsMetafile(emf));
    EXPECT_FALSE(IsMetafile("BM\x36\x00\x00\x00"));
    EXPECT_EQ(MetafileFrameSize(wmf), QSize(96, 48));
    // 50 mm is 50 / 25.4 * 96 = 188.98 pixels and 25 mm is 94.49, rounded to 189 and 94.
    EXPECT_EQ(MetafileFrameSize(emf), QSize(189, 94)) << "50 x 25 mm";
    // The request is a box to fit into: the width limits a 2:1 picture to 300 x 150.
    EXPECT_EQ(RenderMetafile(wmf, QSize(300, 300)).size(), QSize(300, 150));
    EXPECT_EQ(RenderMetafile(emf, QSize(100, 500)).size(), QSize(100, 50));
    EXPECT_EQ(RenderMetafile(emf, QSize()).size(), QSize(189, 94)) << "no request: the frame's own size";
    EXPECT_EQ(RenderMetafile(emf, QSize(100000, 100000)).size(), QSize(8192, 4096)) << "requests are capped";
}

TEST(Metafile, DamagedOrTruncatedFilesGiveNoPicture) {
    auto draw = [](auto& w) {
        FillRect(w, QRect(10, 10, 50, 50));
        w.Polygon({{0, 0}, {100, 0}, {50, 50}});
    };
    for (const std::string& whole : {Wmf(draw), Emf(draw)}) {
        // The whole file must render first, otherwise the cuts below would prove nothing.
        ASSERT_FALSE(RenderMetafile(whole, QSize(100, 50)).isNull());
        // The last lengths cut only into the end record, so a file with all its drawing but no
        // complete end is refused too.
        for (size_t n = 0; n < whole.size(); ++n)
            EXPECT_TRUE(RenderMetafile(whole.substr(0, n), QSize(100, 50)).isNull()) << "cut at " << n;
    }

    // Records that claim more than they hold.
    WmfWriter hugeCount(QRect(0, 0, 10, 10));
    hugeCount.Record(0x0324, {30000, 1, 1, 2, 2}); // POLYGON of 30000 points with two present
    WmfWriter hugeRecord(QRect(0, 0, 10, 10));
    hugeRecord.Record(0x041B, {1, 1, 0, 0});
    std::string bigRecord = hugeRecord.Finish();
    // The placeable header takes 22 bytes and the standard header 18, so these two bytes are the
    // low word of the first record's size, which now claims 65535 words.
    bigRecord[22 + 18] = '\xFF', bigRecord[22 + 19] = '\xFF'; // first record's size
    EmfWriter badOffset(QRect(0, 0, 10, 10));
    // A text record with all bits set: its character count and its offsets point far outside the
    // 84-byte record.
    badOffset.Record(84, std::string(76, '\xFF'));
    EmfWriter shortRecord(QRect(0, 0, 10, 10));
    // A rectangle record holding one of its four coordinates.
    shortRecord.Values(43, {0});
    for (const std::string& bytes : {hugeCount.Finish(), bigRecord, badOffset.Finish(), shortRecord.Finish(),
                                     std::string(), std::string("\xD7\xCD\xC6\x9A", 4)})
        EXPECT_TRUE(RenderMetafile(bytes, QSize(100, 50)).isNull());

    // Claims that would be costly if believed still finish quickly.
    WmfWriter costly(QRect(0, 0, 10, 10));
    // These records are complete, unlike the ones above, so a picture must come out despite the
    // huge font, the huge pen, restores without a save and selections of objects that were never
    // created.
    costly.Select(costly.CreateFont(-32000, 400, false, 204, "DejaVu Sans"));
    costly.Text(0, 0, QStringLiteral("Ж"));
    costly.Select(costly.CreatePen(1, 32000, 0));
    costly.Polyline({{-32000, -32000}, {32000, 32000}});
    for (int i = 0; i < 2000; ++i)
        costly.RestoreDc(-1), costly.Select(30000 + i), costly.Delete(i);
    // Bytes 4 to 11 of the bitmap header are its width and height, overwritten with 0x7F7F7F7F
    // each, while the bitmap holds one pixel.
    costly.StretchDib(QRect(0, 0, 10, 10), 30000, 30000, PackedDib24(1, 1, {0}).replace(4, 8, std::string(8, '\x7F')));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(RenderMetafile(costly.Finish(), QSize(800, 600)).isNull());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(Metafile, ClippingLimitsDrawingAndIsRestored) {
    auto scene = [](auto& w) {
        w.WindowOrg(0, 0);
        w.WindowExt(200, 100);
        w.SaveDc();
        // Written as a raw record because the writer has no clip method. Its word list fits the
        // WMF writer only, so the EMF case below is built separately.
        w.Record(0x0416, {60, 60, 20, 20}); // INTERSECTCLIPRECT 20,20 - 60,60 (WMF order)
        FillRect(w, QRect(0, 0, 200, 100));
        w.RestoreDc(-1);
        w.Record(0x0415, {100, 200, 0, 100}); // EXCLUDECLIPRECT 100,0 - 200,100
        FillRect(w, QRect(80, 0, 100, 10), Ref(0, 0, 255));
    };
    QImage image = RenderMetafile(Wmf(scene), QSize(200, 100));
    // The red fill is cut to 20..60 both ways and the blue one to x 80..100, y 0..10; together
    // they span 20..100 by 0..60.
    EXPECT_TRUE(Close(Painted(Wmf(scene)), QRect(20, 0, 80, 60)));
    EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0) << "outside the clip";
    EXPECT_EQ(image.pixelColor(90, 5), QColor(Qt::blue)) << "the clip was restored";
    EXPECT_EQ(image.pixelColor(110, 5).alpha(), 0) << "excluded";

    EmfWriter e(QRect(0, 0, 200, 100));
    e.Select(e.CreatePen(5, 0, 0));
    // EMF stores left, top, right, bottom, the reverse of the WMF order above.
    e.Values(30, {20, 20, 60, 60}); // INTERSECTCLIPRECT
    FillRect(e, QRect(0, 0, 200, 100));
    EXPECT_TRUE(Close(Painted(e.Finish()), QRect(20, 20, 40, 40)));
}
