/*
 * Renders scenes from both writers and samples the result for colour, text placement, bitmaps and
 * hatching; two tests call the bitmap and text decoders directly. Shapes and text are mostly drawn
 * at twice the frame's size, so a scene coordinate is doubled to find its pixel. Where a scene
 * exists in both formats the same checks run on each, or the two images are compared. Samples are
 * taken well inside a shape or clearly outside it, because edges may be smoothed.
 */
#include "pictures/Metafile.h"
#include "pictures/GdiCanvas.h"
#include "pictures/MetafileDib.h"
#include "pictures/MetafileWriter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

using namespace kavro;
using namespace kavro::test;

namespace {

// Pen style for no outline.
constexpr int NullPen = 5;
// Background mode that leaves text cells and hatch gaps unpainted.
constexpr int Transparent = 1;

// Alpha is compared as well, so an unpainted pixel does not pass for an opaque colour at the
// default tolerance.
bool Near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor At(const QImage& image, double x, double y) {
    // Truncates to the pixel that contains the point; the point must lie inside the image.
    return image.pixelColor(int(x), int(y));
}

// Counts pixels by the same alpha limit that Ink uses, as a measure of how heavy the drawing is.
int InkCount(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

// One scene for every format: a 200 x 100 frame with filled shapes of known colours.
template <typename Writer> std::string Shapes(Writer w) {
    // The window equals the frame, so the plain WMF, which carries no bounds, gets the same 200 x
    // 100 coordinates as the other two.
    w.WindowOrg(0, 0);
    w.WindowExt(200, 100);
    int thick = w.CreatePen(0, 4, Ref(0, 0, 0));
    int red = w.CreateBrush(0, Ref(255, 0, 0));
    w.Select(thick);
    w.Select(red);
    w.Rectangle(10, 10, 60, 50);
    int none = w.CreatePen(NullPen, 0, 0);
    // From here on shapes have no outline, so the samples see the brush alone.
    w.Select(none);
    // Deleted only after another pen is selected. In WMF this frees slot 0, which the green brush
    // then takes, so the scene also tests that the reader reuses slots in the same way; EMF
    // handles just keep counting.
    w.Delete(thick);
    int green = w.CreateBrush(0, Ref(0, 200, 0));
    w.Select(green);
    w.Delete(red);
    w.Ellipse(70, 10, 120, 50);
    int blue = w.CreateBrush(0, Ref(0, 0, 255));
    w.Select(blue);
    w.Polygon({{130, 50}, {155, 10}, {180, 50}});
    int yellow = w.CreateBrush(0, Ref(255, 255, 0));
    w.Select(yellow);
    w.Pie(10, 55, 60, 95, {60, 75}, {35, 55}); // from 3 o'clock counter-clockwise to 12: the upper right quarter
    int magenta = w.CreateBrush(0, Ref(255, 0, 255));
    w.Select(magenta);
    w.RoundRect(70, 55, 120, 95, 24, 24);
    // Style 2 is a hatched brush and hatch 0 runs horizontally.
    int hatch = w.CreateBrush(2, Ref(0, 0, 0), 0);
    w.Select(hatch);
    // In opaque mode the gaps between hatch lines would be filled with the background colour and
    // no row would be clear.
    w.BkMode(Transparent);
    w.Rectangle(130, 55, 190, 95);
    return w.Finish();
}

} // namespace

TEST(Metafile, FilledShapesKeepTheirColoursInEveryFormat) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"placeable WMF", Shapes(WmfWriter(QRect(0, 0, 200, 100)))},
        {"plain WMF", Shapes(WmfWriter(QRect(), 96, false))},
        {"EMF", Shapes(EmfWriter(QRect(0, 0, 200, 100)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A square request for a 2:1 frame, so the picture comes out as 400 x 200, a scale of 2.
        QImage image = RenderMetafile(c.bytes, QSize(400, 400));
        ASSERT_EQ(image.size(), QSize(400, 200));
        // Lets the checks below use the coordinates of the scene.
        auto at = [&](double x, double y) { return At(image, x * 2, y * 2); };
        EXPECT_TRUE(Near(at(35, 30), Qt::red));
        // The pen is 4 wide and centred on the edge x = 10, so it covers 8 to 12.
        EXPECT_TRUE(Near(at(10, 30), Qt::black)) << "the thick pen draws the outline";
        EXPECT_TRUE(Near(at(95, 30), QColor(0, 200, 0)));
        EXPECT_EQ(at(71, 11).alpha(), 0) << "an ellipse leaves its box's corners";
        EXPECT_TRUE(Near(at(155, 38), Qt::blue));
        // At y = 14 the triangle's left side is at x = 152.5, so this point is inside its box but
        // outside the shape.
        EXPECT_EQ(at(133, 14).alpha(), 0);
        // The pie's centre is (35, 75), so this point is in the upper right quarter and the next
        // two are in the lower left and upper left. Drawn the other way round, the pie would fill
        // those two and leave this one clear.
        EXPECT_TRUE(Near(at(46, 66), Qt::yellow)) << "the pie's quarter";
        EXPECT_EQ(at(24, 84).alpha(), 0);
        EXPECT_EQ(at(24, 66).alpha(), 0);
        EXPECT_TRUE(Near(at(95, 75), Qt::magenta));
        // The corner's circle has radius 12 around (82, 67), and this point is about 15.6 away.
        EXPECT_EQ(at(71, 56).alpha(), 0) << "rounded corner";
        EXPECT_EQ(at(195, 5).alpha(), 0);

        // A horizontal hatch: whole rows of ink inside the rectangle, transparent rows between.
        int inkRows = 0, clearRows = 0;
        // Starts and ends one scene unit inside the rectangle to stay clear of its edges.
        for (int y = 56 * 2; y < 94 * 2; ++y) {
            bool left = image.pixelColor(135 * 2, y).alpha() > 200, right = image.pixelColor(185 * 2, y).alpha() > 200;
            // A horizontal line reaches both columns, so a row that differs between them is not a
            // whole line.
            EXPECT_EQ(left, right) << "row " << y;
            (left ? inkRows : clearRows) += 1;
        }
        EXPECT_GT(inkRows, 3);
        EXPECT_GT(clearRows, inkRows);
    }
}

namespace {

template <typename Writer>
std::string TextScene(Writer w, const QString& text, uint8_t charset, int height, int weight, int escapement, int align,
                      QPoint at) {
    w.WindowOrg(0, 0);
    w.WindowExt(200, 100);
    // Escapement is in tenths of a degree.
    int font = w.CreateFont(height, weight, false, charset, "DejaVu Sans", escapement);
    w.Select(font);
    w.TextColor(Ref(0, 0, 128));
    w.BkMode(Transparent);
    w.TextAlign(align);
    // The WMF writer stores the text as Windows-1251 bytes and the EMF writer as UTF-16, so one
    // scene exercises both ways of reading text.
    w.Text(at.x(), at.y(), text);
    return w.Finish();
}

// A negative height is the height of the characters without the extra leading of the cell.
// Character set 204 is Cyrillic, matching the bytes the WMF writer produces.
std::string Wmf(const QString& text, uint8_t charset = 204, int height = -20, int weight = 400, int escapement = 0,
                int align = 0, QPoint at = {20, 40}) {
    return TextScene(WmfWriter(QRect(0, 0, 200, 100)), text, charset, height, weight, escapement, align, at);
}

// Has no character set parameter, because the text itself is already Unicode.
std::string Emf(const QString& text, int height = -20, int weight = 400, int escapement = 0, int align = 0,
                QPoint at = {20, 40}) {
    return TextScene(EmfWriter(QRect(0, 0, 200, 100)), text, 204, height, weight, escapement, align, at);
}

} // namespace

TEST(Metafile, CyrillicTextIsDrawnWhereItStands) {
    const QString text = QStringLiteral("Привет");
    QImage fromWmf = RenderMetafile(Wmf(text), QSize(400, 200));
    QImage fromEmf = RenderMetafile(Emf(text), QSize(400, 200));
    ASSERT_FALSE(fromWmf.isNull());
    ASSERT_FALSE(fromEmf.isNull());

    QRect ink = Ink(fromWmf);
    ASSERT_FALSE(ink.isEmpty());
    // The reference point (20, 40) is at (40, 80) in pixels; two pixels are allowed for the first
    // letter's overhang and smoothing.
    EXPECT_GE(ink.left(), 40 - 2);
    EXPECT_GE(ink.top(), 80);
    EXPECT_LE(ink.bottom(), 80 + 52) << "below the line of text: nothing";
    EXPECT_GT(ink.width(), 80);
    EXPECT_LT(ink.right(), 300);
    EXPECT_TRUE(Near(fromWmf.pixelColor(Ink(fromWmf).center()), QColor(0, 0, 128), 255) &&
                fromWmf.pixelColor(ink.center()).blue() >= fromWmf.pixelColor(ink.center()).red());

    // Windows-1251 bytes of a Cyrillic font and UTF-16 text are the same letters.
    EXPECT_EQ(fromWmf, fromEmf);
    QImage asLatin = RenderMetafile(Wmf(text, 0), QSize(400, 200));
    EXPECT_NE(asLatin, fromWmf) << "the font's character set decides how the bytes read";
}

TEST(Metafile, TextFollowsHeightWeightAlignmentAndRotation) {
    const QString word = QStringLiteral("МИР");
    for (bool wmf : {true, false}) {
        SCOPED_TRACE(wmf ? "WMF" : "EMF");
        auto render = [&](int height, int weight, int escapement, int align, QPoint at) {
            return RenderMetafile(wmf ? Wmf(word, 204, height, weight, escapement, align, at)
                                      : Emf(word, height, weight, escapement, align, at),
                                  QSize(400, 200));
        };
        // Character height 20 (40 pixels): capitals about three quarters of it.
        QImage plain = render(-20, 400, 0, 0, {20, 20});
        QRect ink = Ink(plain);
        // Capitals of this font are about 0.73 of the character height: 40 * 0.73 is about 29
        // pixels.
        EXPECT_NEAR(ink.height(), 29, 4);
        // A positive height is the whole cell, so the letters come out smaller.
        EXPECT_LT(Ink(render(20, 400, 0, 0, {20, 20})).height(), ink.height() - 3);
        // Requires at least a fifth more ink than the regular weight.
        EXPECT_GT(InkCount(render(-20, 700, 0, 0, {20, 20})), InkCount(plain) * 6 / 5) << "bold";

        // Centred on x = 100 and standing on the baseline y = 60.
        QRect centred = Ink(render(-20, 400, 0, 6 | 24, {100, 60}));
        EXPECT_NEAR(centred.center().x(), 200, 3);
        EXPECT_NEAR(centred.bottom(), 120, 2);

        // Turned a quarter counter-clockwise: the line runs upwards from the reference point.
        QRect turned = Ink(render(-20, 400, 900, 0, {20, 90}));
        EXPECT_GT(turned.height(), 2 * turned.width());
        EXPECT_LE(turned.bottom(), 182);
        EXPECT_GE(turned.left(), 38);
    }
}

TEST(Metafile, EmbeddedBitmapsAreStretchedIntoPlace) {
    // 2 x 2 pixels: red, green over blue, white.
    std::string dib = PackedDib24(2, 2, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)});
    auto scene = [&](auto w) {
        w.WindowOrg(0, 0);
        w.WindowExt(200, 100);
        // Each source pixel covers 50 x 50 output pixels. The samples below are the centres of
        // those squares, away from any blending at the seams.
        w.StretchDib(QRect(100, 0, 100, 100), 2, 2, dib);
        return w.Finish();
    };
    for (const std::string& bytes :
         {scene(WmfWriter(QRect(0, 0, 200, 100))), scene(EmfWriter(QRect(0, 0, 200, 100)))}) {
        QImage image = RenderMetafile(bytes, QSize(200, 100));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(Near(At(image, 125, 25), Qt::red));
        EXPECT_TRUE(Near(At(image, 175, 25), Qt::green));
        EXPECT_TRUE(Near(At(image, 125, 75), Qt::blue));
        EXPECT_TRUE(Near(At(image, 175, 75), Qt::white));
        EXPECT_EQ(At(image, 50, 50).alpha(), 0);
    }
}

TEST(Metafile, BitmapDepthsDecode) {
    using metafile::ByteView;
    // Builds a 40-byte bitmap header and the table after it. The table holds palette colours, or
    // the three channel masks for the 16-bit case.
    auto header = [](int width, int height, int bits, uint32_t compression, std::vector<uint32_t> table) {
        ByteSink s;
        // A negative height becomes its two's complement, which marks the rows as stored top-down.
        s.U32(40), s.U32(uint32_t(width)), s.U32(uint32_t(height)), s.U16(1), s.U16(uint32_t(bits));
        s.U32(compression), s.U32(0), s.U32(0), s.U32(0), s.U32(uint32_t(table.size())), s.U32(0);
        for (uint32_t c : table)
            s.U32(c);
        return s.bytes;
    };
    // Rows are given as raw bytes, so each case must supply the padding to a multiple of four
    // itself.
    auto rows = [](std::vector<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); };
    // Written low byte first, these become blue, green, red, zero, the order of a palette entry.
    const uint32_t black = 0, white = 0xFFFFFF, red = 0xFF0000;
    struct Case {
        const char* name;
        std::string packed;
        // For example, the 1-bit row 0x40 starts with bits 0 and 1, hence black then white; the
        // 4-bit row 0x10 holds indexes 1 and 0, hence red then black; the 16-bit bytes 00 F8 read
        // as 0xF800, all red.
        QRgb topLeft, topRight;
    } cases[] = {
        // Rows bottom-up; two rows of two pixels, the top row holds (topLeft, topRight).
        {"1 bit", header(2, 2, 1, 0, {black, white}) + rows({0x00, 0, 0, 0, 0x40, 0, 0, 0}), qRgb(0, 0, 0),
         qRgb(255, 255, 255)},
        {"4 bits", header(2, 2, 4, 0, {black, red}) + rows({0, 0, 0, 0, 0x10, 0, 0, 0}), qRgb(255, 0, 0),
         qRgb(0, 0, 0)},
        {"8 bits", header(2, 2, 8, 0, {black, red, white}) + rows({0, 0, 0, 0, 2, 1, 0, 0}), qRgb(255, 255, 255),
         qRgb(255, 0, 0)},
        {"24 bits top-down", header(2, -2, 24, 0, {}) + rows({0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"32 bits", header(2, 2, 32, 0, {}) + rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0}),
         qRgb(0, 255, 0), qRgb(255, 255, 255)},
        {"16 bits 5-6-5", header(2, 2, 16, 3, {0xF800, 0x07E0, 0x001F}) + rows({0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00}),
         qRgb(255, 0, 0), qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = metafile::DecodePackedDib(ByteView(c.packed));
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixel(0, 0), c.topLeft);
        EXPECT_EQ(image.pixel(1, 0), c.topRight);
    }
    // Rows that are not all there, or a claimed size far beyond the data, give no bitmap.
    EXPECT_TRUE(metafile::DecodePackedDib(ByteView(header(2, 2, 24, 0, {}) + rows({1, 2, 3}))).isNull());
    // The header promises 30000 * 30000 * 4 = 3.6 billion bytes and three follow.
    EXPECT_TRUE(metafile::DecodePackedDib(ByteView(header(30000, 30000, 32, 0, {}) + rows({1, 2, 3}))).isNull());
    EXPECT_TRUE(metafile::DecodePackedDib(ByteView(header(2, 2, 8, 1, {black}) + rows({0, 0, 0, 0}))).isNull())
        << "run-length compressed";
}

TEST(Metafile, CharacterSetsChooseTheCodePage) {
    // The same three bytes are read under several character sets; the last check uses a byte that
    // is a letter in the Central European page.
    const std::string bytes = "\xCF\xF0\xE8";
    EXPECT_EQ(metafile::DecodeAnsiText(bytes, 204), QStringLiteral("При"));
    EXPECT_EQ(metafile::DecodeAnsiText(bytes, 1), QStringLiteral("При")) << "the exams' own code page";
    EXPECT_EQ(metafile::DecodeAnsiText(bytes, 0), QStringLiteral("Ïðè"));
    EXPECT_EQ(metafile::DecodeAnsiText("\xB9", 238), QStringLiteral("ą"));
}

TEST(Metafile, HatchesRunTheirWay) {
    struct Case {
        int hatch;
        // y grows downwards, so (1, 1) falls to the right and (1, -1) rises to the right.
        QPoint along; // from one ink pixel to the next on the same line
    } cases[] = {{0, {1, 0}}, {1, {0, 1}}, {2, {1, 1}}, {3, {1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hatch);
        WmfWriter w(QRect(0, 0, 40, 40));
        w.Select(w.CreatePen(NullPen, 0, 0));
        w.Select(w.CreateBrush(2, Ref(0, 0, 0), c.hatch));
        w.BkMode(Transparent);
        w.Rectangle(0, 0, 40, 40);
        QImage image = RenderMetafile(w.Finish(), QSize(40, 40));
        int checked = 0;
        // Keeps ten pixels from the edges, so the neighbour looked up below is still inside the
        // rectangle.
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                if (image.pixelColor(x, y).alpha() == 255) {
                    EXPECT_EQ(image.pixelColor(QPoint(x, y) + c.along).alpha(), 255) << x << "," << y;
                    ++checked;
                }
        // Without this an empty picture would pass, since the loop would have compared nothing.
        EXPECT_GT(checked, 10);
        // The loop visits 400 pixels, so a solid fill would count 400 and fail here.
        EXPECT_LT(checked, 300) << "gaps between the lines";
    }
}

TEST(Metafile, TextAdvancesAndBackground) {
    // The advances of the record spread the letters, whatever the font's own widths.
    auto spread = [](std::vector<int> dx) {
        EmfWriter w(QRect(0, 0, 200, 100));
        w.Select(w.CreateFont(-20, 400, false, 204, "DejaVu Sans"));
        w.BkMode(Transparent);
        // Only the EMF writer takes advances; an empty list leaves the spacing to the font.
        w.Text(10, 10, QStringLiteral("ИИИ"), dx);
        return Ink(RenderMetafile(w.Finish(), QSize(200, 100)));
    };
    QRect natural = spread({}), wide = spread({60, 60, 60});
    // The third letter starts after two advances, so the ink grows by twice the difference between
    // 60 and the font's own advance, taken as a third of the natural width. A natural width of 45
    // would give 120 - 30 = 90.
    EXPECT_NEAR(wide.width() - natural.width(), 2 * 60 - 2 * (natural.width() / 3), 6);

    // In the default opaque mode the text cell is filled with the background colour.
    WmfWriter w(QRect(0, 0, 200, 100));
    // No background mode is set in this scene, so the reader's default is what gets tested.
    w.Select(w.CreateFont(-20, 400, false, 204, "DejaVu Sans"));
    w.BkColor(Ref(0, 255, 0));
    w.Text(10, 10, QStringLiteral("И И"));
    QImage image = RenderMetafile(w.Finish(), QSize(200, 100));
    // The background fills the cell, so the ink's bounds are those of the cell rather than of the
    // letters.
    QRect cell = Ink(image);
    EXPECT_TRUE(Near(image.pixelColor(cell.center()), Qt::green)) << "the gap between the letters";
    EXPECT_NEAR(cell.height(), 23, 3) << "ascent and descent of a 20-pixel font";
}
