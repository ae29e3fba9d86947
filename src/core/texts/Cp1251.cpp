#include "texts/Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace kavro {

namespace {

// Built once from the codec and Unicode's case mapping, so no letter pair is typed by hand.
struct FoldTable {
    std::array<unsigned char, 256> Lower{};
    FoldTable() {
        for (int i = 0; i < 256; ++i)
            Lower[i] = static_cast<unsigned char>(i);
        QStringDecoder decode("windows-1251");
        QStringEncoder encode("windows-1251");
        for (int i = 0x41; i < 256; ++i) {
            const char byte = static_cast<char>(i);
            const QString upper = decode.decode(QByteArrayView(&byte, 1));
            if (upper.size() != 1 || upper.at(0) == QChar::ReplacementCharacter)
                continue;
            const QString folded = upper.toLower();
            if (folded == upper)
                continue;
            const QByteArray back = encode.encode(folded);
            if (back.size() == 1 && !encode.hasError())
                Lower[i] = static_cast<unsigned char>(back.at(0));
            else
                encode = QStringEncoder("windows-1251");
        }
    }
};

const FoldTable& Table() {
    static const FoldTable table;
    return table;
}

// One byte, one character: the codec's answer for each byte, taken once, spares a codec lookup per
// text (the results tool decodes hundreds of thousands of names, and every start encodes the language's
// defaults).
const std::array<char16_t, 256>& DecodeTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QStringDecoder decode("windows-1251");
        for (int i = 0; i < 256; ++i) {
            const char byte = static_cast<char>(i);
            const QString c = decode.decode(QByteArrayView(&byte, 1));
            t[static_cast<size_t>(i)] = c.size() == 1 ? c.at(0).unicode() : char16_t{0xFFFD};
        }
        return t;
    }();
    return table;
}

// The byte of each character of the basic plane that a byte decodes to; unmappable ones (and U+FFFD,
// which stands for the unassigned byte) are missing.
struct EncodeTable {
    std::array<unsigned char, 0x10000> Byte{};
    std::array<bool, 0x10000> Mapped{};
    EncodeTable() {
        const auto& decoded = DecodeTable();
        for (int i = 0; i < 256; ++i) {
            const char16_t c = decoded[static_cast<size_t>(i)];
            if (c == 0xFFFD)
                continue;
            Byte[c] = static_cast<unsigned char>(i);
            Mapped[c] = true;
        }
    }
};

} // namespace

QString FromCp1251(std::string_view bytes) {
    const auto& table = DecodeTable();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes)
        *out++ = table[static_cast<unsigned char>(c)];
    return text;
}

std::string ToCp1251(const QString& text, bool* ok) {
    static const EncodeTable table;
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    bool allMapped = true;
    // Per code point, so that an unmappable one is noticed and replaced, never dropped silently; a pair of
    // surrogates is one character, and none of them is in the code page.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size())
            ++i;
        else if (table.Mapped[c]) {
            out.push_back(static_cast<char>(table.Byte[c]));
            continue;
        }
        allMapped = false;
        out.push_back('?');
    }
    if (ok)
        *ok = allMapped;
    return out;
}

unsigned char FoldCase(unsigned char c) {
    return Table().Lower[c];
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const auto& lower = Table().Lower;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

std::string FoldedCopy(std::string_view text) {
    std::string out(text);
    const auto& lower = Table().Lower;
    for (char& c : out)
        c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    return out;
}

QString FromCp1251ShowingControls(std::string_view bytes) {
    QString text = FromCp1251(bytes);
    for (QChar& c : text) {
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return text;
}

} // namespace kavro
