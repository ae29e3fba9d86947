/*
 * Assembles WMF and EMF files in memory as byte strings. Create, state and drawing calls append
 * encoded records to a growing string, and Finish adds the end record and then puts the header in
 * front, because the header states totals known only at the end: file size, object count, and the
 * largest record or the record count. A drawing object must be created, then selected by the
 * number its Create call returned, before shapes or text use it. Finish changes the writer, so it
 * is called once, last.
 */
#pragma once
#include <QImage>
// Small WMF and EMF writers for tests: enough records to build scenes with known colours and text.
// Both writers share one drawing interface so a scene can be written in either format.

#include "texts/Cp1251.h"

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kavro::test {

/// Bounds of the visibly painted (mostly opaque) pixels of a rendering; empty when nothing was painted.
inline QRect Ink(const QImage& image) {
    // Starts as a null rectangle, which a union ignores, so the first painted pixel sets the box.
    // Faint edge pixels with alpha up to 128 do not count.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

/// A COLORREF.
constexpr uint32_t Ref(int r, int g, int b) {
    // Red is in the low byte, the reverse of QRgb: Ref(255, 0, 0) is 0x0000FF.
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Collects numbers low byte first, whatever the host's byte order. Values are cut to the width
// written, so a negative number cast to unsigned keeps its two's complement: -20 as U16 gives EC
// FF.
struct ByteSink {
    std::string bytes;
    void U8(uint32_t v) { bytes.push_back(char(v & 0xFF)); }
    void U16(uint32_t v) { U8(v), U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    // Writes the float's bit pattern, not its value converted to an integer.
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Raw(const std::string& s) { bytes += s; }
    // Pads the length of the whole buffer, not of the last item, and adds nothing when it already
    // fits.
    void PadTo(size_t multiple) {
        while (bytes.size() % multiple)
            U8(0);
    }
};

/// A 24-bit bottom-up BITMAPINFOHEADER followed by its rows; `topDown` holds width * height pixels.
inline std::string PackedDib24(int width, int height, const std::vector<QRgb>& topDown) {
    ByteSink s;
    // The image size field stays 0, which the format allows for uncompressed rows.
    s.U32(40), s.U32(uint32_t(width)), s.U32(uint32_t(height)), s.U16(1), s.U16(24), s.U32(0), s.U32(0);
    s.U32(0), s.U32(0), s.U32(0), s.U32(0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            QRgb c = topDown[size_t(y * width + x)];
            s.U8(uint32_t(qBlue(c))), s.U8(uint32_t(qGreen(c))), s.U8(uint32_t(qRed(c)));
        }
        // Rows end on a multiple of four bytes. Padding the whole buffer achieves this because the
        // header is 40 bytes: two pixels take 6 bytes and get 2 more.
        s.PadTo(4);
    }
    return s.bytes;
}

class WmfWriter {
public:
    /// `placeable` adds the header with the bounds and units per inch.
    explicit WmfWriter(QRect bounds, int unitsPerInch = 96, bool placeable = true)
        : bounds_(bounds), inch_(unitsPerInch), placeable_(placeable) {}

    // Appends one record: size, function number, 16-bit parameters, then an optional byte tail
    // padded to a whole word.
    void Record(uint16_t function, const std::vector<int>& words, const std::string& tail = {}) {
        ByteSink r;
        // The size counts 16-bit words and includes the three words of size and function, so a
        // rectangle with four parameters is 7.
        size_t size = 3 + words.size() + (tail.size() + 1) / 2;
        r.U32(uint32_t(size)), r.U16(function);
        for (int w : words)
            r.U16(uint32_t(w));
        r.Raw(tail);
        r.PadTo(2);
        maxRecord_ = std::max(maxRecord_, size);
        records_ += r.bytes;
    }

    int CreatePen(int style, int width, uint32_t color) {
        // The width is stored as a point whose y is unused, and the colour as a low and a high
        // word.
        Record(0x02FA, {style, width, 0, int(color & 0xFFFF), int(color >> 16)});
        // The record carries no object number: a reader puts the new object into its lowest free
        // slot, and Slot repeats that rule to know the number.
        return Slot();
    }
    int CreateBrush(int style, uint32_t color, int hatch = 0) {
        Record(0x02FC, {style, int(color & 0xFFFF), int(color >> 16), hatch});
        return Slot();
    }
    int CreateFont(int height, int weight, bool italic, uint8_t charset, const std::string& face, int escapement = 0) {
        ByteSink f;
        // The angle goes in twice, for the line of text and for its characters.
        f.U16(uint32_t(height)), f.U16(0), f.U16(uint32_t(escapement)), f.U16(uint32_t(escapement));
        f.U16(uint32_t(weight)), f.U8(italic), f.U8(0), f.U8(0), f.U8(charset), f.U32(0);
        std::string name = face;
        // The name field has a fixed 32 bytes, filled up with zeros.
        name.resize(32, '\0');
        f.Raw(name);
        Record(0x02FB, {}, f.bytes);
        return Slot();
    }
    void Select(int index) { Record(0x012D, {index}); }
    void Delete(int index) {
        Record(0x01F0, {index});
        // Numbers that were never created are still written, so tests can send them, but they
        // change no slot here.
        if (index >= 0 && size_t(index) < used_.size())
            used_[size_t(index)] = false;
    }

    void MapMode(int mode) { Record(0x0103, {mode}); }
    // WMF stores parameters last to first, so y comes before x and rectangles run bottom, right,
    // top, left.
    void WindowOrg(int x, int y) { Record(0x020B, {y, x}); }
    void WindowExt(int x, int y) { Record(0x020C, {y, x}); }
    void ViewportOrg(int x, int y) { Record(0x020D, {y, x}); }
    void ViewportExt(int x, int y) { Record(0x020E, {y, x}); }
    void BkMode(int mode) { Record(0x0102, {mode}); }
    void BkColor(uint32_t c) { Record(0x0201, {int(c & 0xFFFF), int(c >> 16)}); }
    void TextColor(uint32_t c) { Record(0x0209, {int(c & 0xFFFF), int(c >> 16)}); }
    void TextAlign(int align) { Record(0x012E, {align}); }
    void SaveDc() { Record(0x001E, {}); }
    void RestoreDc(int which) { Record(0x0127, {which}); }

    void Rectangle(int l, int t, int r, int b) { Record(0x041B, {b, r, t, l}); }
    void Ellipse(int l, int t, int r, int b) { Record(0x0418, {b, r, t, l}); }
    void RoundRect(int l, int t, int r, int b, int w, int h) { Record(0x061C, {h, w, b, r, t, l}); }
    void Pie(int l, int t, int r, int b, QPoint start, QPoint end) {
        Record(0x081A, {end.y(), end.x(), start.y(), start.x(), b, r, t, l});
    }
    void Arc(int l, int t, int r, int b, QPoint start, QPoint end) {
        Record(0x0817, {end.y(), end.x(), start.y(), start.x(), b, r, t, l});
    }
    void Polygon(const std::vector<QPoint>& points) { Record(0x0324, PointWords(points)); }
    void Polyline(const std::vector<QPoint>& points) { Record(0x0325, PointWords(points)); }
    void MoveTo(int x, int y) { Record(0x0214, {y, x}); }
    void LineTo(int x, int y) { Record(0x0213, {y, x}); }
    /// TEXTOUT with the text in Windows-1251 (what a Cyrillic font's bytes are).
    void Text(int x, int y, const QString& text) {
        std::string bytes = ToCp1251(text);
        std::string padded = bytes;
        if (padded.size() % 2)
            padded.push_back('\0');
        ByteSink s;
        // The count is the real length, without the padding byte. The padding must come before y
        // and x, which follow the string on a word boundary: three letters take four bytes.
        s.U16(uint32_t(bytes.size()));
        s.Raw(padded);
        s.U16(uint32_t(y)), s.U16(uint32_t(x));
        Record(0x0521, {}, s.bytes);
    }
    void StretchDib(QRect dest, int width, int height, const std::string& dib) {
        // The first two words are the low and high halves of the copy operation 0x00CC0020. Width
        // and height are the source size claimed by the record and are not checked against the
        // bitmap.
        Record(0x0F43, {0x0020, 0x00CC, 0, height, width, 0, 0, dest.height(), dest.width(), dest.y(), dest.x()}, dib);
    }

    std::string Finish() {
        Record(0x0000, {});
        ByteSink out;
        if (placeable_) {
            ByteSink p;
            p.U32(0x9AC6CDD7), p.U16(0), p.U16(uint32_t(bounds_.left())), p.U16(uint32_t(bounds_.top()));
            p.U16(uint32_t(bounds_.left() + bounds_.width())), p.U16(uint32_t(bounds_.top() + bounds_.height()));
            p.U16(uint32_t(inch_)), p.U32(0);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten words before it. The casts to uint8_t keep bytes
            // above 127 from being sign-extended.
            for (size_t i = 0; i < 20; i += 2)
                sum ^= uint16_t(uint8_t(p.bytes[i]) | (uint8_t(p.bytes[i + 1]) << 8));
            p.U16(sum);
            out.Raw(p.bytes);
        }
        // Sizes are in words: 9 for this header plus the records. The placeable header in front is
        // not counted.
        out.U16(1), out.U16(9), out.U16(0x0300), out.U32(uint32_t(9 + records_.size() / 2));
        // used_ never shrinks, so its size is the largest number of slots needed at one time.
        out.U16(uint32_t(used_.size())), out.U32(uint32_t(maxRecord_)), out.U16(0);
        out.Raw(records_);
        return out.bytes;
    }

private:
    // Points are stored in reading order, x before y, unlike the single coordinates of other
    // records.
    static std::vector<int> PointWords(const std::vector<QPoint>& points) {
        std::vector<int> words{int(points.size())};
        for (QPoint p : points)
            words.push_back(p.x()), words.push_back(p.y());
        return words;
    }
    // Takes the lowest free number: after creating 0, 1 and 2 and deleting 1, the next object is 1
    // again.
    int Slot() {
        for (size_t i = 0; i < used_.size(); ++i)
            if (!used_[i])
                return used_[i] = true, int(i);
        used_.push_back(true);
        return int(used_.size() - 1);
    }

    QRect bounds_;
    int inch_;
    bool placeable_;
    std::string records_;
    // Three words is the size of a record without parameters, the smallest there is.
    size_t maxRecord_ = 3;
    std::vector<bool> used_;
};

/// EMF on a reference device of exactly 4 pixels per millimetre, so the frame is given in pixels.
class EmfWriter {
public:
    explicit EmfWriter(QRect framePixels) : frame_(framePixels) {}

    // The size counts bytes and includes the 8 bytes of type and size. Nothing is padded here, so
    // callers pass bodies that are already a multiple of four.
    void Record(uint32_t type, const std::string& body = {}) {
        ByteSink r;
        r.U32(type), r.U32(uint32_t(8 + body.size()));
        r.Raw(body);
        records_ += r.bytes;
        ++count_;
    }
    void Values(uint32_t type, const std::vector<int>& values) {
        ByteSink b;
        for (int v : values)
            b.U32(uint32_t(v));
        Record(type, b.bytes);
    }

    int CreatePen(int style, int width, uint32_t color) {
        // EMF records name their object. Numbers start at 1, since 0 stands for the metafile
        // itself, and are not reused after a delete.
        Values(38, {++handles_, style, width, 0, int(color)});
        return handles_;
    }
    int CreateBrush(int style, uint32_t color, int hatch = 0) {
        Values(39, {++handles_, style, int(color), hatch});
        return handles_;
    }
    int CreateFont(int height, int weight, bool italic, uint8_t charset, const std::string& face, int escapement = 0) {
        ByteSink f;
        f.U32(uint32_t(++handles_));
        f.U32(uint32_t(height)), f.U32(0), f.U32(uint32_t(escapement)), f.U32(uint32_t(escapement));
        f.U32(uint32_t(weight)), f.U8(italic), f.U8(0), f.U8(0), f.U8(charset), f.U32(0);
        // 32 UTF-16 units, zero after the name. Each byte is widened as it stands, which suits
        // plain ASCII names.
        for (size_t i = 0; i < 32; ++i)
            f.U16(i < face.size() ? uint8_t(face[i]) : 0);
        Record(82, f.bytes);
        return handles_;
    }
    void Select(int index) { Values(37, {index}); }
    // The top bit marks a stock object, so no Create call is needed before it.
    void SelectStock(int id) { Values(37, {int(0x80000000u | uint32_t(id))}); }
    void Delete(int index) { Values(40, {index}); }

    void MapMode(int mode) { Values(17, {mode}); }
    void WindowOrg(int x, int y) { Values(10, {x, y}); }
    void WindowExt(int x, int y) { Values(9, {x, y}); }
    void ViewportOrg(int x, int y) { Values(12, {x, y}); }
    void ViewportExt(int x, int y) { Values(11, {x, y}); }
    // A point maps to x * m11 + y * m21 + dx and x * m12 + y * m22 + dy.
    void WorldTransform(float m11, float m12, float m21, float m22, float dx, float dy) {
        ByteSink b;
        for (float f : {m11, m12, m21, m22, dx, dy})
            b.F32(f);
        Record(35, b.bytes);
    }
    void BkMode(int mode) { Values(18, {mode}); }
    void BkColor(uint32_t c) { Values(25, {int(c)}); }
    void TextColor(uint32_t c) { Values(24, {int(c)}); }
    void TextAlign(int align) { Values(22, {align}); }
    void SaveDc() { Record(33); }
    void RestoreDc(int which) { Values(34, {which}); }

    void Rectangle(int l, int t, int r, int b) { Values(43, {l, t, r, b}); }
    void Ellipse(int l, int t, int r, int b) { Values(42, {l, t, r, b}); }
    void RoundRect(int l, int t, int r, int b, int w, int h) { Values(44, {l, t, r, b, w, h}); }
    void Pie(int l, int t, int r, int b, QPoint start, QPoint end) {
        Values(47, {l, t, r, b, start.x(), start.y(), end.x(), end.y()});
    }
    void Arc(int l, int t, int r, int b, QPoint start, QPoint end) {
        Values(45, {l, t, r, b, start.x(), start.y(), end.x(), end.y()});
    }
    void Polygon(const std::vector<QPoint>& points) { Record(86, Poly16(points)); }
    void Polyline(const std::vector<QPoint>& points) { Record(87, Poly16(points)); }
    void MoveTo(int x, int y) { Values(27, {x, y}); }
    void LineTo(int x, int y) { Values(54, {x, y}); }
    /// EXTTEXTOUTW with the text in UTF-16 and, when given, the advance of each character.
    void Text(int x, int y, const QString& text, const std::vector<int>& dx = {}) {
        ByteSink b;
        for (int v : {0, 0, -1, -1})
            b.U32(uint32_t(v)); // bounds
        b.U32(1), b.F32(0), b.F32(0);
        // 8 bytes of record header, 16 of bounds, 12 of mode and scales and 40 of the text record
        // make 76. Offsets count from the start of the record.
        size_t stringAt = 76; // record header, bounds, modes and the text record
        // The advances follow the string rounded up to four bytes: three letters take 6, rounded
        // to 8, so they start at 84. Zero means that there are none.
        size_t dxAt = dx.empty() ? 0 : stringAt + ((size_t(text.size()) * 2 + 3) & ~size_t(3));
        b.U32(uint32_t(x)), b.U32(uint32_t(y)), b.U32(uint32_t(text.size())), b.U32(uint32_t(stringAt)), b.U32(0);
        for (int v : {0, 0, -1, -1})
            b.U32(uint32_t(v));
        b.U32(uint32_t(dxAt));
        for (QChar c : text)
            b.U16(c.unicode());
        b.PadTo(4);
        for (int d : dx)
            b.U32(uint32_t(d));
        Record(84, b.bytes);
    }
    void StretchDib(QRect dest, int width, int height, const std::string& dib) {
        // Splits after the 40-byte header, so the bitmap must have no colour table, as those from
        // PackedDib24 do not.
        std::string header = dib.substr(0, 40), bits = dib.substr(40);
        ByteSink b;
        for (int v : {dest.left(), dest.top(), dest.right(), dest.bottom()})
            b.U32(uint32_t(v));
        b.U32(uint32_t(dest.x())), b.U32(uint32_t(dest.y())), b.U32(0), b.U32(0);
        b.U32(uint32_t(width)), b.U32(uint32_t(height));
        // The fixed part ends at byte 80, where the 40-byte bitmap header starts; the pixels
        // follow at 120.
        b.U32(80), b.U32(40), b.U32(120), b.U32(uint32_t(bits.size()));
        b.U32(0), b.U32(0x00CC0020), b.U32(uint32_t(dest.width())), b.U32(uint32_t(dest.height()));
        b.Raw(header);
        b.Raw(bits);
        Record(81, b.bytes);
    }

    std::string Finish() {
        // The end record has no palette and repeats its own size, 20 bytes, as its last value. It
        // must be added before the header is built, so that size and count include it.
        Values(14, {0, 16, 20});
        ByteSink h;
        h.U32(1), h.U32(88);
        // These bounds include their last pixel, hence right() and bottom(), while the frame below
        // uses the full width: 200 pixels become 200 * 25 = 5000, or 50 mm.
        for (int v : {frame_.left(), frame_.top(), frame_.right(), frame_.bottom()})
            h.U32(uint32_t(v));
        for (int v : {frame_.left(), frame_.top(), frame_.left() + frame_.width(), frame_.top() + frame_.height()})
            h.U32(uint32_t(v * 25)); // 0.01 mm at 4 pixels per mm
        // The header is itself a record, so it adds 88 to the size and 1 to the count.
        h.U32(0x464D4520), h.U32(0x10000), h.U32(uint32_t(88 + records_.size())), h.U32(uint32_t(count_ + 1));
        // The handle count includes the reserved number 0.
        h.U16(uint32_t(handles_ + 1)), h.U16(0), h.U32(0), h.U32(0), h.U32(0);
        // 1000 pixels over 250 mm is the 4 pixels per millimetre behind the factor 25 above; the
        // two must change together.
        h.U32(1000), h.U32(1000), h.U32(250), h.U32(250);
        return h.bytes + records_;
    }

private:
    // The body shared by polygons and polylines: bounds left at zero, a 32-bit count, then 16-bit
    // coordinates, of which only the low 16 bits are kept.
    static std::string Poly16(const std::vector<QPoint>& points) {
        ByteSink b;
        for (int v : {0, 0, 0, 0})
            b.U32(uint32_t(v));
        b.U32(uint32_t(points.size()));
        for (QPoint p : points)
            b.U16(uint32_t(p.x())), b.U16(uint32_t(p.y()));
        return b.bytes;
    }

    QRect frame_;
    std::string records_;
    uint32_t count_ = 0;
    // The last number handed out, which is also the number of objects created.
    int handles_ = 0;
};

} // namespace kavro::test
