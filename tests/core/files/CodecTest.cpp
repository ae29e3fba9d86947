/*
 * These tests pin down a byte scrambling format and the file functions and keys built on it. The
 * first scrambled byte is a header that selects one of ten transforms and the direction in which
 * the key is read; the remaining bytes are the data. A slow reference decoder, fixed hand-worked
 * examples and round trips check the fast code from different sides. Other tests cover plain text
 * recognised by a marker, refused keys, streams used again, failed writes and keys taken from the
 * environment.
 */
#include "files/Codec.h"

#include "files/Keys.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace kavro {
namespace {

// The transform written out byte by byte, straight from the file format, to check the fast one.
std::string ReferenceUnscramble(const std::string& s, const std::string& key) {
    // A header alone carries no data, so there is nothing to decode.
    if (s.size() < 2)
        return {};
    const int h = static_cast<unsigned char>(s[0]);
    // Each variant covers 15 headers: 47 to 61 give 1, 62 to 76 give 2. Below 32 the division
    // rounds toward zero and the result wraps to a byte, so 18 gives 0 but 17 gives -1, which
    // becomes 255 and is then limited to 10.
    int v = static_cast<unsigned char>(((h - 32) / 15) & 0xFF);
    if (v > 10)
        v = 10;
    const size_t n = key.size();
    std::string out;
    for (size_t j = 0; v != 0 && j + 1 < s.size(); ++j) {
        // Odd headers read the key from front to back, even ones from back to front; either way it
        // repeats when the data is longer.
        int k = static_cast<unsigned char>(h % 2 == 1 ? key[j % n] : key[n - 1 - j % n]);
        if (v % 2 == 0)
            k = (256 - k) % 256;
        const int y = static_cast<unsigned char>(s[j + 1]);
        int x = 0;
        // Variants go in pairs, 1 and 2 to the first case up to 9 and 10 in the default. Within a
        // pair only the sign of the key byte differs.
        switch ((v + 1) / 2) {
        case 1:
            x = y ^ k;
            break;
        case 2:
            x = ((256 - y) % 256) ^ k;
            break;
        case 3:
            x = 256 - (y ^ k);
            break;
        case 4:
            x = y - k;
            break;
        default:
            x = k - y;
            break;
        }
        // The cases may leave x negative or at 256; the mask brings it back to one byte, so 256
        // becomes 0 and -1 becomes 255.
        out.push_back(static_cast<char>(x & 0xFF));
    }
    return out;
}

// Makes repeatable test bytes. The shifted term changes every 32 bytes, so the pattern does not
// simply repeat every 256, which could hide a block read from the wrong place.
std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 5)) & 0xFF);
    return s;
}

// Lengths from one byte to 255, the longest key accepted, including 16 and its neighbour 17.
const std::vector<size_t> keyLengths = {1, 3, 16, 17, 24, 255};
// Many lengths sit just below, at and just above 16, 255 and 4096, where code working in blocks
// changes from whole blocks to a remainder.
const std::vector<size_t> dataLengths = {1, 2, 3, 15, 16, 17, 254, 255, 256, 4095, 4096, 4097, 8161, 20000};

TEST(Codec, UnscrambleMatchesReferenceForEveryHeader) {
    for (size_t keyLength : keyLengths) {
        const std::string key = Pattern(keyLength, 99).replace(0, 1, "K");
        for (size_t n : dataLengths) {
            // One byte more than the data length, as index 0 is overwritten with the header.
            std::string scrambled = Pattern(n + 1, static_cast<unsigned>(n));
            // For long data the filter keeps the first two headers of each variant, such as 47 and
            // 48. Being neighbours, one is odd and one even, so both key directions are covered.
            for (int h = 0; h < 256; ++h) {
                // Long data crosses the repeated key block; one header per variant and key order suffices.
                if (n > 300 && !(h >= 47 && h <= 196 && (h - 32) % 15 < 2) && h != 0 && h != 255)
                    continue;
                scrambled[0] = static_cast<char>(h);
                ASSERT_EQ(UnscrambleBytes(scrambled, key, ""), ReferenceUnscramble(scrambled, key))
                    << "key " << keyLength << " data " << n << " header " << h;
            }
        }
    }
}

TEST(Codec, RandomInputsMatchReferenceInReusedStreams) {
    // The streams keep their buffers between calls, growing and shrinking, as readers use them.
    Random random(20261225);
    MemoryStream scrambled;
    MemoryStream plainAgain;
    for (int round = 0; round < 300; ++round) {
        std::string key(1 + random.Below(255), '\0');
        for (char& c : key)
            c = static_cast<char>(1 + random.Below(255));
        // Every seventh round uses at most 40 bytes after possibly large ones, so leftovers in a
        // reused buffer would show.
        std::string plain(1 + (round % 7 == 0 ? random.Below(40) : random.Below(70000)), '\0');
        for (char& c : plain)
            c = static_cast<char>(random.Below(256));
        // Headers 47 to 196, the range a writer may use.
        const auto header = static_cast<unsigned char>(47 + random.Below(150));
        const std::string expected = ScrambleWithHeader(plain, key, header);
        // The reference first confirms the scrambled text, so the fast reader below is tested on
        // input known to be right.
        ASSERT_EQ(ReferenceUnscramble(expected, key), plain) << "round " << round;
        UnscrambleStream(MemoryStream(expected), plainAgain, key, "");
        ASSERT_EQ(plainAgain.Data(), plain) << "round " << round;
        // The header is drawn inside the call, so the output cannot be predicted; it is checked by
        // decoding it with the reference.
        ScrambleStream(plainAgain, scrambled, key, random);
        ASSERT_EQ(ReferenceUnscramble(scrambled.Data(), key), plain) << "round " << round;
    }
}

TEST(Codec, EveryWrittenHeaderRoundTrips) {
    for (size_t keyLength : keyLengths) {
        const std::string key = Pattern(keyLength, 5).replace(0, 1, "k");
        for (size_t n : dataLengths) {
            const std::string plain = Pattern(n, 3);
            // These 150 headers are the ten variants with 15 headers each.
            for (int h = 47; h <= 196; ++h) {
                const std::string scrambled = ScrambleWithHeader(plain, key, static_cast<unsigned char>(h));
                ASSERT_EQ(scrambled.size(), n + 1);
                ASSERT_EQ(static_cast<unsigned char>(scrambled[0]), h);
                ASSERT_EQ(UnscrambleBytes(scrambled, key, ""), plain)
                    << "key " << keyLength << " data " << n << " header " << h;
            }
        }
    }
}

TEST(Codec, KnownAnswers) {
    // Key "abc" = 61 62 63, data "ABCD" = 41 42 43 44, worked out by hand.
    struct Case {
        int header;
        const char* scrambled;
    };
    // Header 92 gives (92 - 32) / 15 = 4 and is even, so the key starts at 63, negated to 9D. Then
    // 41 ^ 9D = DC, and its negative is 24, the first data byte. None of the results is a zero
    // byte, so plain C strings can hold them.
    const Case cases[] = {
        {47, "\x2F\x20\x20\x20\x25"},  // v1, key order, x ^ k
        {92, "\x5C\x24\x24\x24\x27"},  // v4, reversed, negated: -(x ^ k) with k = 9D 9E 9F
        {123, "\x7B\x20\x20\x20\x23"}, // v6, key order, negated: (-x) ^ k with k = 9F 9E 9D
        {153, "\x99\xE0\xE0\xE0\xE3"}, // v8, key order, negated: x + k
        {168, "\xA8\x22\x20\x1E\x1F"}, // v9, reversed: k - x with k = 63 62 61
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrambleWithHeader("ABCD", "abc", static_cast<unsigned char>(c.header)), c.scrambled) << c.header;
        EXPECT_EQ(UnscrambleBytes(c.scrambled, "abc", ""), "ABCD") << c.header;
    }
}

TEST(Codec, OddHeadersSelectVariantsAsReadersDo) {
    // Header and variant on both sides of each change: 17 wraps round to 10 while 18 gives 0, and
    // 197 would give 11 but is limited to 10.
    const std::pair<int, int> table[] = {{0, 10}, {17, 10}, {18, 0},  {31, 0},   {32, 0},   {46, 0},  {47, 1},
                                         {61, 1}, {62, 2},  {181, 9}, {196, 10}, {197, 10}, {255, 10}};
    for (auto [h, v] : table)
        EXPECT_EQ(ScrambleVariantOf(static_cast<unsigned char>(h)), v) << h;
    // The literal is split because d and a are hex digits and would otherwise be read as part of
    // the \x escape.
    EXPECT_EQ(UnscrambleBytes("\x14"
                              "data",
                              "key", ""),
              "")
        << "header 20: variant 0 yields nothing";
    // Readers accept these headers, but writing with them is refused, even for 200 and 255, which
    // decode as variant 10.
    for (int h : {0, 7, 200, 255})
        EXPECT_THROW(ScrambleWithHeader("x", "key", static_cast<unsigned char>(h)), std::invalid_argument);
}

TEST(Codec, RandomDrawsReachEveryHeaderAndRoundTrip) {
    Random random(20240501);
    const MemoryStream plain(std::string("[Setup]\r\nName=\xCF\xF0\xEE\xE1\xE0\r\n"));
    const std::string key = ExamFileKey();
    std::set<int> headers;
    MemoryStream scrambled;
    MemoryStream back;
    // With 150 possible headers, 6000 draws give about 40 of each, so one that never appears
    // points to a wrong range and not to bad luck.
    for (int i = 0; i < 6000; ++i) {
        ScrambleStream(plain, scrambled, key, random);
        const int h = static_cast<unsigned char>(scrambled.Data()[0]);
        ASSERT_GE(h, 47);
        ASSERT_LE(h, 196);
        headers.insert(h);
        ASSERT_EQ(scrambled.Size(), plain.Size() + 1);
        ASSERT_EQ(scrambled.Position(), scrambled.Size());
        // The source stands at its end here and is still decoded from its first byte, so the
        // caller need not rewind it.
        UnscrambleStream(scrambled, back, key, "");
        ASSERT_EQ(back.Data(), plain.Data());
        ASSERT_EQ(back.Position(), back.Size());
    }
    EXPECT_EQ(headers.size(), 150u);
}

TEST(Codec, PlainMarkerAndShortInputs) {
    const std::string text = "[Setup]\r\nName=A\r\n";
    // Text beginning with the marker is returned as it is, marker included. The match must start
    // at the first byte and be complete; a leading line break, another case or a shorter text
    // sends the input through the decoder instead.
    EXPECT_EQ(UnscrambleBytes(text, "k", "[Setup]"), text);
    const std::string blankFirst = "\r\n" + text;
    EXPECT_EQ(UnscrambleBytes(blankFirst, "k", "[Setup]"), ReferenceUnscramble(blankFirst, "k"));
    EXPECT_EQ(UnscrambleBytes("[SETUP]\r\n", "k", "[Setup]"), ReferenceUnscramble("[SETUP]\r\n", "k"))
        << "the marker compares case-sensitively";
    EXPECT_EQ(UnscrambleBytes("[Set", "k", "[Setup]"), ReferenceUnscramble("[Set", "k"));
    // An empty marker turns the check off. If it matched every text, nothing would ever be
    // decoded.
    EXPECT_EQ(UnscrambleBytes(text, "k", ""), ReferenceUnscramble(text, "k"));
    EXPECT_EQ(UnscrambleBytes("[Setup]", "k", "[Setup]"), "[Setup]");
    EXPECT_EQ(UnscrambleBytes("", "k", ""), "");
    EXPECT_EQ(UnscrambleBytes("\x2F", "k", "[Setup]"), "");
}

TEST(Codec, StreamsAreClearedOrLeftAsDescribed) {
    Random random(7);
    MemoryStream destination(std::string("previous"));
    // A position away from both ends, so that a rewind or a move would be noticed.
    destination.Seek(3);
    ScrambleStream(MemoryStream(), destination, "key", random);
    EXPECT_EQ(destination.Data(), "previous") << "an empty source leaves the destination alone";
    EXPECT_EQ(destination.Position(), 3u);

    UnscrambleStream(MemoryStream(std::string("\x2F")), destination, "key", "");
    EXPECT_EQ(destination.Size(), 0u) << "the reader always clears its destination";

    // One stream as both source and destination.
    MemoryStream same(std::string("same stream"));
    // The source must be fully used before the destination is cleared or overwritten, or the data
    // would be lost here.
    ScrambleStream(same, same, "key", random);
    UnscrambleStream(same, same, "key", "");
    EXPECT_EQ(same.Data(), "same stream");
    EXPECT_EQ(UnscrambleToText(MemoryStream(ScrambleWithHeader("t", "key", 100)), "key", ""), "t");
}

TEST(Codec, RefusesKeysAndMarkersThatDoNotFitTheirLengthByte) {
    const MemoryStream source(std::string("data"));
    MemoryStream destination(std::string("untouched"));
    // One byte can state a length of at most 255, so 256 is the first that does not fit.
    const std::string longText(256, 'k');
    EXPECT_THROW(ScrambleStream(source, destination, "", ProgramRandom()), std::invalid_argument);
    EXPECT_THROW(ScrambleStream(source, destination, longText, ProgramRandom()), std::invalid_argument);
    EXPECT_THROW(UnscrambleStream(source, destination, longText, ""), std::invalid_argument);
    EXPECT_THROW(UnscrambleStream(source, destination, "key", longText), std::invalid_argument);
    // After four refusals the content is still there, so the arguments are checked before the
    // destination is touched.
    EXPECT_EQ(destination.Data(), "untouched");
    EXPECT_NO_THROW(UnscrambleBytes("xx", std::string(255, 'k'), std::string(255, 'm')));
}

TEST(CodecFiles, WritesAndReadsFilesAndNamesTheFileInErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(u"\u043E\u0442\u0447\u0451\u0442.fqr"));
    Random random(3);
    const MemoryStream report(std::string("Report@line\r\n"));
    ScrambleStreamToFile(report, path, "report key", random);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the data plus the header byte and nothing else.
    EXPECT_EQ(file.size(), static_cast<qint64>(report.Size() + 1));
    file.close();
    EXPECT_EQ(LoadUnscrambledText(path, "report key", ""), report.Data());
    EXPECT_EQ(LoadUnscrambledText(path, "report key", "Report"), report.Data()) << "scrambled, so no marker match";
    // Replaces the scrambled file with the same text in plain form; now the marker matches and the
    // content is returned without decoding.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Report@line\r\n");
    file.close();
    EXPECT_EQ(LoadUnscrambledText(path, "report key", "Report"), report.Data());

    const QString none = dir.filePath(QStringLiteral("none.fqr"));
    ScrambleStreamToFile(MemoryStream(), none, "report key", random);
    EXPECT_FALSE(QFile::exists(none)) << "an empty source writes no file";

    // The directory in this path does not exist, so opening and creating both fail. The messages
    // give the path in Windows-1251.
    const QString missing = dir.filePath(QStringLiteral(u"\u043D\u0435\u0442/x.fkv"));
    try {
        LoadUnscrambledText(missing, "k", "");
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + ToCp1251(missing));
    }
    try {
        ScrambleStreamToFile(report, missing, "k", random);
        ADD_FAILURE() << "created a file in a missing directory";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + ToCp1251(missing));
    }
}

TEST(CodecFiles, FailedWriteIsReportedAndLeavesNoCutFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cut.fqr"));
    // A file size limit stands in for a full disk: writes past 64 bytes fail.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the code can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Random random(1);
    try {
        ScrambleStreamToFile(MemoryStream(std::string(1000, 'r')), path, "key", random);
        ADD_FAILURE() << "a cut write passed for a saved file";
    } catch (const KavroError& e) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file ", 0), 0u) << e.what();
    }
    // Limit and signal handler belong to the whole process and must be restored for later tests.
    // The checks since the limit was set do not leave the function, so this line is reached even
    // when one of them fails.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Keys, BuiltInKeysCanBeReplacedFromTheEnvironment) {
    // Ties a key function to its environment variable and to the length of its built-in key.
    struct Setting {
        std::string (*read)();
        const char* variable;
        size_t defaultLength;
    };
    const Setting settings[] = {{ExamFileKey, "KAVRO_EXAM_KEY", 24},
                                {ManagerFileKey, "KAVRO_MANAGER_KEY", 40},
                                {RegisterFileKey, "KAVRO_REGISTER_KEY", 41},
                                {ReportFileKey, "KAVRO_REPORT_KEY", 46}};
    std::set<std::string> distinct;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.variable);
        const QByteArray saved = qgetenv(s.variable);
        // Kept apart from the value, because a variable set to an empty text must be restored
        // differently from one that was not set.
        const bool wasSet = qEnvironmentVariableIsSet(s.variable);
        // Removes a value from the surrounding environment, so the next call yields the built-in
        // key.
        qunsetenv(s.variable);
        const std::string builtIn = s.read();
        EXPECT_EQ(builtIn.size(), s.defaultLength);
        for (char c : builtIn)
            EXPECT_TRUE(c > ' ' && c < 127);
        distinct.insert(builtIn);

        qputenv(s.variable, QByteArray("site key"));
        EXPECT_EQ(s.read(), "site key");
        qputenv(s.variable, QStringLiteral(u"\u043A\u043B\u044E\u0447").toUtf8());
        EXPECT_EQ(s.read(), "\xEA\xEB\xFE\xF7") << "taken as Windows-1251 characters";
        // An empty value, one of 256 bytes and one with a character that Windows-1251 lacks are
        // ignored without an error, and the built-in key is used.
        for (const QByteArray& bad : {QByteArray(""), QByteArray(256, 'x'), QStringLiteral(u"\u4E2D").toUtf8()}) {
            qputenv(s.variable, bad);
            EXPECT_EQ(s.read(), builtIn);
        }
        if (wasSet)
            qputenv(s.variable, saved);
        else
            qunsetenv(s.variable);
    }
    EXPECT_EQ(distinct.size(), 4u);
}

} // namespace
} // namespace kavro
