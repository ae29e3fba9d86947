/*
 * Checks the container that packs named streams into one block of bytes, plain or zlib-compressed,
 * and the memory stream it is read from and written to. Small helpers build payloads byte by byte,
 * so the tests can also produce forms that the saving function would not write. A load reads a
 * flag byte, inflates if the flag says so, checks the signature, and only then replaces the
 * entries. Much of the testing is about where in that sequence a failure happens, since this
 * decides whether the previous entries survive.
 */
#include "files/StreamContainer.h"

#include "files/Limits.h"

#include "util/KavroError.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

#include <string>
#include <typeinfo>
#include <vector>

namespace kavro {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Emits the low byte first and drops whatever lies above the requested width: Le(200, 2) gives C8
// 00.
std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// An entry is a two-byte name length, the name, a four-byte data size and the data, so
// EntryBytes("a", "data") takes 2 + 1 + 4 + 4 = 11 bytes.
std::string EntryBytes(const std::string& name, const std::string& data) {
    return Le(static_cast<uint32_t>(name.size()), 2) + name + Le(static_cast<uint32_t>(data.size()), 4) + data;
}

// The count is passed apart from the body so that a test can announce more entries than it
// supplies, or a negative number. The flag byte is not included; callers put it in front.
std::string Payload(int32_t count, const std::string& body) {
    return std::string(ContainerSignature) + Le(static_cast<uint32_t>(count), 4) + body;
}

// A name that is not in the list also gives an empty string, so this alone cannot tell a missing
// entry from an empty one.
std::string Contents(const StreamContainer& list, const std::string& name) {
    MemoryStream out;
    list.GetStream(name, out);
    return out.Data();
}

TEST(MemoryStream, WritesAtPositionAndRefusesShortReads) {
    MemoryStream s(std::string("abcdef"));
    s.Seek(2);
    // Five bytes written at position 2 of a six-byte stream overwrite the last four and extend it
    // by one, to seven.
    s.Write("XYZWV");
    EXPECT_EQ(s.Data(), "abXYZWV");
    EXPECT_EQ(s.Position(), 7u);
    // Seeking past the end is allowed and changes nothing by itself. The write at 9 then fills
    // positions 7 and 8 with zeros, making ten bytes.
    s.Seek(9);
    s.Write("!");
    EXPECT_EQ(s.Data(), std::string("abXYZWV\0\0!", 10));

    // Reading exactly up to the end succeeds and leaves the position at 10, so the next single
    // byte is already too much.
    s.Seek(8);
    char two[2];
    s.Read(two, 2);
    EXPECT_EQ(std::string(two, 2), std::string("\0!", 2));
    EXPECT_THROW(s.ReadByte(), EReadError);
    // Position 50 is beyond the ten bytes held, and there even a read of no bytes is refused.
    s.Seek(50);
    EXPECT_THROW(s.ReadBytes(0), EReadError);
    // 7 + 4 = 11 is one byte more than the stream holds. The read must fail whole instead of
    // returning the three bytes left.
    s.Seek(7);
    EXPECT_THROW(s.ReadBytes(4), EReadError);
    EXPECT_EQ(s.Position(), 7u) << "a failed read leaves the position";

    s.Clear();
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Position(), 0u);
}

TEST(Container, LoadsHandBuiltPlainPayloadAndSavedCompressedOne) {
    // A first byte other than the compressed flag means a plain payload; here it is 1, in later
    // tests 0. Reading stops after the announced three entries, so what follows them does no harm.
    const std::string plain = std::string(1, '\x01') +
                              Payload(3, EntryBytes("unifileexam", "[Setup]\r\n") +
                                             EntryBytes("B.bmp", std::string("BM\0\1", 4)) + EntryBytes("empty", "")) +
                              "ignored tail";
    StreamContainer list;
    list.LoadContainer(MemoryStream(plain));
    EXPECT_FALSE(list.Compressed);
    // The names come back in alphabetical order, not in the order they were stored.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"B.bmp", "empty", "unifileexam"}));
    EXPECT_EQ(Contents(list, "unifileexam"), "[Setup]\r\n");
    EXPECT_EQ(Contents(list, "b.BMP"), std::string("BM\0\1", 4));
    EXPECT_EQ(Contents(list, "empty"), "");

    const Entries entries = {{"unifileexam", "[Setup]\r\nName=\xCF\xF0\xE8\xEC\xE5\xF0\r\n"},
                             {"\xD0\xE8\xF1.jpg", std::string(5000, '\xFF') + "end"}};
    // The same list is loaded again and again, so a count that stays at 2 also shows that each
    // load replaces the entries instead of adding to them. Level None must still produce the
    // compressed form with its flag.
    for (CompressionLevel level :
         {CompressionLevel::None, CompressionLevel::Fastest, CompressionLevel::Default, CompressionLevel::Max}) {
        const std::string stored = SaveContainer(entries, true, level);
        ASSERT_EQ(static_cast<unsigned char>(stored[0]), CompressedFlag);
        list.LoadContainer(MemoryStream(stored));
        EXPECT_TRUE(list.Compressed);
        EXPECT_EQ(list.Count(), 2u);
        EXPECT_EQ(Contents(list, "UNIFILEEXAM"), entries[0].second);
        // Each letter of this name differs from the stored one by 0x20, in either direction, so
        // folding only ASCII letters would not find it.
        EXPECT_EQ(Contents(list, "\xF0\xC8\xD1.JPG"), entries[1].second) << "Cyrillic names fold too";
    }
    // The flag describes the latest load, so it has to go back to false after the compressed ones.
    list.LoadContainer(MemoryStream(SaveContainer(entries, false)));
    EXPECT_FALSE(list.Compressed);
    EXPECT_EQ(Contents(list, "unifileexam"), entries[0].second);
}

// The literal contains zero bytes, so its length, 123, must be given explicitly.
TEST(Container, ReadsStreamsWrittenByAnotherZlibWriter) {
    // Made with Python's zlib module (level 9, filtered strategy, a full flush mid-stream), then four
    // bytes after the end of the stream that a reader must ignore.
    const std::string stored(
        "\x26\x78\xDA\xE2\x61\xE0\xE5\x73\xF6\x77\x71\x65\x62\x60\x60\xE0\x66\x28\xCD\xCB\x4C\xCB\xCC\x49"
        "\x4D\xAD\x48\xCC\x15\x61\x60\x60\x88\x06\x00\x00\x00\xFF\xFF\x0B\x4E\x2D\x29\x2D\x88\xE5\xE5\xF2"
        "\x4B\xCC\x4D\xB5\x0D\x49\x2D\x2E\xE1\xE5\x62\x67\x08\xC8\x4C\xD6\x4B\xCA\x2D\xD0\x62\x60\x60\x70"
        "\xF2\x65\x60\x64\x62\x66\x61\x65\x63\xE7\xE0\xE4\xE2\xE6\xE1\xE5\xE3\x17\x10\x14\x12\x16\x11\x15"
        "\x13\x97\x90\x94\x92\x96\x91\x95\x93\x57\x50\x54\x52\x56\x51\x55\x53\x07\x00\x7A\x01\x12\xA5\x74"
        "\x61\x69\x6C",
        123);
    StreamContainer list;
    list.LoadContainer(MemoryStream(stored));
    EXPECT_TRUE(list.Compressed);
    EXPECT_EQ(Contents(list, "unifileexam"), "[Setup]\r\nName=Test\r\n");
    std::string picture = "BM";
    for (int i = 0; i < 40; ++i)
        picture.push_back(static_cast<char>(i));
    EXPECT_EQ(Contents(list, "pic.bmp"), picture);
}

TEST(Container, LastDuplicateWinsUnderFirstSpelling) {
    StreamContainer list;
    // The third entry matches the first when case is ignored. Its data replace "one", but the name
    // listed stays Pic.BMP and no third entry appears.
    list.LoadContainer(MemoryStream(SaveContainer({{"Pic.BMP", "one"}, {"x", "x"}, {"PIC.bmp", "two"}}, true)));
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Pic.BMP", "x"}));
    EXPECT_EQ(Contents(list, "pic.bmp"), "two");
    EXPECT_EQ(Contents(list, "PIC.BMP"), "two");
}

TEST(Container, GetStreamAppendsThenRewinds) {
    StreamContainer list;
    list.LoadContainer(MemoryStream(SaveContainer({{"a", "123"}}, false)));

    MemoryStream out(std::string("abcdef"));
    out.Seek(4);
    // An empty name leaves the position at 4, while an unknown name below still rewinds to 0
    // although it adds no bytes.
    list.GetStream("", out);
    EXPECT_EQ(out.Data(), "abcdef");
    EXPECT_EQ(out.Position(), 4u) << "an empty name does nothing at all";
    list.GetStream("missing", out);
    EXPECT_EQ(out.Data(), "abcdef");
    EXPECT_EQ(out.Position(), 0u);
    out.Seek(4);
    list.GetStream("A", out);
    EXPECT_EQ(out.Data(), "abcdef123") << "the entry goes after what the stream holds, wherever its position";
    EXPECT_EQ(out.Position(), 0u);
    list.GetStream("a", out);
    EXPECT_EQ(out.Data(), "abcdef123123") << "a second call without clearing leaves the bytes twice";

    // A negative count is not damage: the load succeeds and the earlier entry "a" is gone.
    list.LoadContainer(MemoryStream(std::string(1, '\0') + Payload(-5, "")));
    EXPECT_EQ(list.Count(), 0u) << "a count below 1 means no entries";
    list.ClearStreams();
    EXPECT_EQ(Contents(list, "a"), "");
}

std::string Zlib(const std::string& bytes) {
    // The output must be allocated for the worst case first. The call then overwrites size with
    // the length really used, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// What a failed load leaves: a failure before the payload is known good keeps the old entries, one
// inside the entries drops them (nothing half-read is handed out).
enum class Outcome { ReadErrorKeeps, CorruptKeeps, CorruptDrops };

// The stored bytes are the complete form, flag included, exactly as handed to the load.
struct DamageCase {
    const char* what;
    std::string stored;
    Outcome outcome;
};

TEST(Container, DamagedFormsRaiseAndKeepOrDropEntries) {
    const std::string goodPayload = Payload(1, EntryBytes("a", "data"));
    // A zlib stream ends with its Adler-32 checksum, so changing one bit of the last byte leaves
    // the deflate data intact and only the final check can notice.
    std::string badAdler = "&" + Zlib(goodPayload);
    badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
    // Index 0 is the flag and 1 and 2 are the zlib header, so index 3 is the first deflate byte.
    // 0xFF there selects the reserved block type 3, which inflation must reject.
    std::string badDeflate = "&" + Zlib(goodPayload);
    badDeflate[3] = '\xFF';
    // The signature is the dividing line. A failure to inflate or a wrong signature keeps the old
    // entries; once the signature has matched, even a missing count drops them. The empty form
    // differs from both, as there is not even a flag to read: it raises the plain read error. A
    // size of 0xFFFFFFFF is read as a negative number.
    const std::vector<DamageCase> cases = {
        {"empty stored form", "", Outcome::ReadErrorKeeps},
        {"flag only", "\x01", Outcome::CorruptKeeps},
        {"compressed flag only", "&", Outcome::CorruptKeeps},
        {"zlib stream of nothing", "&" + Zlib(""), Outcome::CorruptKeeps},
        {"bad signature, plain",
         std::string(1, '\0') +
             std::string("\x0C\x00\x0D\x0E"
                         "CODf",
                         8) +
             Le(0, 4),
         Outcome::CorruptKeeps},
        {"bad signature, compressed",
         "&" + Zlib(std::string("\x0C\x01\x0D\x0E"
                                "CODE",
                                8) +
                    Le(0, 4)),
         Outcome::CorruptKeeps},
        {"signature without count", std::string(1, '\0') + std::string(ContainerSignature) + "\1",
         Outcome::CorruptDrops},
        {"wrong Adler-32", badAdler, Outcome::CorruptKeeps},
        {"broken deflate data", badDeflate, Outcome::CorruptKeeps},
        {"not zlib at all", "&plain text", Outcome::CorruptKeeps},
        {"count past the data", std::string(1, '\0') + Payload(2, EntryBytes("a", "data")), Outcome::CorruptDrops},
        {"huge count", std::string(1, '\0') + Payload(INT32_MAX, ""), Outcome::CorruptDrops},
        {"name past the data", std::string(1, '\0') + Payload(1, Le(200, 2) + "abc"), Outcome::CorruptDrops},
        {"size missing", std::string(1, '\0') + Payload(1, Le(1, 2) + "a\1"), Outcome::CorruptDrops},
        {"negative size", std::string(1, '\0') + Payload(1, Le(1, 2) + "a" + Le(0xFFFFFFFF, 4) + "xyz"),
         Outcome::CorruptDrops},
        {"huge size, tiny file", std::string(1, '\0') + Payload(1, Le(1, 2) + "a" + Le(0x7FFFFFFF, 4) + "x"),
         Outcome::CorruptDrops},
        {"compressed, data past the end", "&" + Zlib(Payload(1, Le(1, 2) + "a" + Le(9, 4) + "short")),
         Outcome::CorruptDrops},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        StreamContainer list;
        // Gives the list something to lose, so that keeping and dropping can be told apart. The
        // handler is attached afterwards and sees only the damaged load.
        list.LoadContainer(MemoryStream(SaveContainer({{"old", "kept"}}, false)));
        int corruptCalls = 0;
        list.OnCorrupt = [&](StreamContainer& sender) {
            EXPECT_EQ(&sender, &list);
            ++corruptCalls;
        };
        try {
            list.LoadContainer(MemoryStream(c.stored));
            ADD_FAILURE() << "loaded";
        } catch (const EReadError& e) {
            EXPECT_EQ(c.outcome, Outcome::ReadErrorKeeps);
            EXPECT_STREQ(e.what(), "Stream read error");
        } catch (const ECorruptFile& e) {
            EXPECT_NE(c.outcome, Outcome::ReadErrorKeeps);
            EXPECT_STREQ(e.what(), "The data are damaged.");
        }
        // The handler is called once for each corrupt load and not at all for the plain read
        // error.
        EXPECT_EQ(corruptCalls, c.outcome == Outcome::ReadErrorKeeps ? 0 : 1);
        EXPECT_FALSE(list.Compressed) << "only a successful load sets the flag";
        EXPECT_EQ(Contents(list, "old"), c.outcome == Outcome::CorruptDrops ? "" : "kept");
    }
}

TEST(Container, EveryTruncationRaises) {
    // The last entry's data end exactly where the plain form ends, so even a cut of one byte takes
    // something needed. In the compressed form the last bytes are the checksum.
    const Entries entries = {{"unifileexam", "[Setup]\r\nQ=1\r\n"}, {"p.jpg", std::string(300, 'p') + "q"}};
    for (bool compressed : {false, true}) {
        const std::string stored = SaveContainer(entries, compressed);
        for (size_t n = 0; n < stored.size(); ++n) {
            StreamContainer list;
            // The common base class is expected because the kind varies: a cut at 0 leaves no flag
            // and gives the read error, while a lone flag already counts as corrupt.
            EXPECT_THROW(list.LoadContainer(MemoryStream(stored.substr(0, n))), KavroError)
                << (compressed ? "compressed" : "plain") << " cut at " << n;
        }
    }
}

TEST(Container, InflatesHighlyCompressedPayloadExactly) {
    // 1000:1 content makes the output buffer grow many times over its first guess.
    std::string big(24u << 20, '\0');
    // Sparse marks that change every 4093 bytes make a lost, repeated or misplaced chunk show up,
    // which plain zeros would hide.
    for (size_t i = 0; i < big.size(); i += 4093)
        big[i] = static_cast<char>(i / 4093);
    StreamContainer list;
    list.LoadContainer(MemoryStream(SaveContainer({{"big", big}, {"small", "s"}}, true)));
    EXPECT_EQ(Contents(list, "big"), big);
    EXPECT_EQ(Contents(list, "small"), "s");
}

TEST(Container, RefusesPayloadThatWouldInflatePastTheLimit) {
    // 1000:1 content, as a file crafted to eat memory would be.
    const std::string payload = Payload(1, EntryBytes("big", std::string(4u << 20, '\0')));
    const std::string stored = SaveContainer({{"big", std::string(4u << 20, '\0')}}, true);
    const size_t payloadSize = payload.size();
    struct Case {
        size_t limit;
        bool loads;
    };
    // The limit is inclusive: a payload of exactly that size loads, and one byte less of room
    // refuses it.
    for (const Case c :
         {Case{payloadSize, true}, Case{payloadSize - 1, false}, Case{1u << 20, false}, Case{1, false}}) {
        SCOPED_TRACE(c.limit);
        StreamContainer list;
        list.LoadContainer(MemoryStream(SaveContainer({{"old", "kept"}}, false)));
        list.PayloadLimit = c.limit;
        int corruptCalls = 0;
        list.OnCorrupt = [&](StreamContainer&) { ++corruptCalls; };
        if (c.loads) {
            list.LoadContainer(MemoryStream(stored));
            EXPECT_EQ(Contents(list, "big").size(), 4u << 20);
            continue;
        }
        try {
            list.LoadContainer(MemoryStream(stored));
            ADD_FAILURE() << "loaded";
        } catch (const ECorruptFile& e) {
            EXPECT_STREQ(e.what(), "The data are damaged.");
        }
        EXPECT_EQ(corruptCalls, 1);
        EXPECT_EQ(Contents(list, "old"), "kept") << "a refused payload is refused before the old exam goes";
    }
    // The limit is on what inflation makes: a plain payload is already in memory.
    StreamContainer plain;
    plain.PayloadLimit = 16;
    plain.LoadContainer(MemoryStream(SaveContainer({{"big", std::string(1000, 'x')}}, false)));
    EXPECT_EQ(Contents(plain, "big").size(), 1000u);
}

TEST(Container, InflateLimitIsASettingTheEnvironmentOverrides) {
    struct Case {
        const char* value;
        size_t limit;
    };
    // The value used when the variable is unset or cannot be accepted, 1 GB.
    const size_t builtIn = size_t(1) << 30;
    // Suffixes multiply by powers of 1024: 2M is 2,097,152 and 300k is 307,200. An empty, zero,
    // negative or overflowing value, or a two-letter suffix, falls back to the built-in limit
    // instead of failing or switching the limit off.
    for (const Case c : {Case{nullptr, builtIn}, Case{"2M", 2u << 20}, Case{"300k", 300u << 10}, Case{"5000", 5000},
                         Case{"1G", builtIn}, Case{"", builtIn}, Case{"0", builtIn}, Case{"-5", builtIn},
                         Case{"12MB", builtIn}, Case{"99999999999999999999999", builtIn}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("KAVRO_INFLATE_LIMIT", c.value, 1);
        else
            unsetenv("KAVRO_INFLATE_LIMIT");
        EXPECT_EQ(InflateLimit(), c.limit);
        // A new container picks up the setting when it is constructed, so the variable must be set
        // before that.
        EXPECT_EQ(StreamContainer().PayloadLimit, c.limit);
    }
    // The environment belongs to the whole process, so a value left behind would change the limit
    // for tests that run later.
    unsetenv("KAVRO_INFLATE_LIMIT");
}

} // namespace
} // namespace kavro
