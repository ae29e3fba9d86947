#include "MessageSplitter.h"

#include "MonitorMessage.h"

#include <gtest/gtest.h>

namespace kavro::monitor {
namespace {

std::vector<std::string> Split(const std::vector<QByteArray>& pieces, bool flush = true) {
    MessageSplitter splitter;
    std::vector<std::string> chunks;
    for (const QByteArray& piece : pieces)
        for (const QByteArray& chunk : splitter.Feed(piece))
            chunks.push_back(chunk.toStdString());
    if (flush) {
        const QByteArray rest = splitter.Flush();
        if (!rest.isEmpty())
            chunks.push_back("<flushed>" + rest.toStdString());
    }
    return chunks;
}

using Chunks = std::vector<std::string>;

TEST(MessageSplitterTest, SplitsGluedAndCutMessagesWhereverTcpBreaksThem) {
    const QByteArray stream = "INFO!!7@Ivanov@10A@Physics@20@ANSWER7@12@0@1@ANSWER7@3@1@2@RESULT7@5@DISCON7@";
    const Chunks expected{"INFO!!7@Ivanov@10A@Physics@20@", "ANSWER7@12@0@1@", "ANSWER7@3@1@2@", "RESULT7@5@",
                          "DISCON7@"};
    EXPECT_EQ(Split({stream}), expected);
    // Every cut of the stream into two deliveries, and one byte at a time.
    for (qsizetype cut = 1; cut < stream.size(); ++cut)
        EXPECT_EQ(Split({stream.left(cut), stream.mid(cut)}), expected) << cut;
    std::vector<QByteArray> bytes;
    for (char c : stream)
        bytes.emplace_back(1, c);
    EXPECT_EQ(Split(bytes), expected);
}

TEST(MessageSplitterTest, KeepsWhatBelongsToNoMessageApartAndUnparsed) {
    struct Case {
        std::vector<QByteArray> pieces;
        Chunks chunks;
    };
    const Case table[] = {
        // Garbage before a message is a chunk of its own; glued after one it makes that one unparsed.
        {{"hello ANSWER1@0@0@1@junk"}, {"hello ", "<flushed>ANSWER1@0@0@1@junk"}},
        {{"ANSWER1@0@0@1@xyzRESULT1@Not Fin@"}, {"ANSWER1@0@0@1@xyz", "RESULT1@Not Fin@"}},
        // A name with "@" in it: the message runs to the next one, or to an "@" at the end of the bytes.
        {{"INFO!!7@Iva@nov@10A@Physics@20@ANSWER7@1@0@1@"}, {"INFO!!7@Iva@nov@10A@Physics@20@", "ANSWER7@1@0@1@"}},
        {{"INFO!!7@Iva@nov@10A@Physics@20@"}, {"INFO!!7@Iva@nov@10A@Physics@20@"}},
        // Half a message waits for the rest, and is given up when the connection ends.
        {{"ANSWER7@1@0"}, {"<flushed>ANSWER7@1@0"}},
        {{"ANSWER7@1@0@1@ANS", "WER7@2@1@0@"}, {"ANSWER7@1@0@1@", "ANSWER7@2@1@0@"}},
    };
    for (const Case& c : table)
        EXPECT_EQ(Split(c.pieces), c.chunks) << c.pieces[0].toStdString();
    EXPECT_FALSE(ParseMonitorMessage("ANSWER1@0@0@1@xyz").Parsed);
}

TEST(MessageSplitterTest, TenMegabytesWithoutAPrefixNeverHoldMoreThanTheBound) {
    MessageSplitter splitter;
    const QByteArray block(100 * 1024, 'z');
    qsizetype given = 0;
    qsizetype taken = 0;
    qsizetype largest = 0;
    for (int i = 0; i < 100; ++i) {
        for (const QByteArray& chunk : splitter.Feed(block)) {
            taken += chunk.size();
            largest = std::max(largest, chunk.size());
        }
        given += block.size();
        ASSERT_LT(splitter.Pending(), MessageSplitter::MaxPending);
    }
    // Nothing is lost: what was given up is all there, and a message after it is found again.
    const std::vector<QByteArray> after = splitter.Feed("DISCON3@");
    ASSERT_FALSE(after.empty());
    for (const QByteArray& chunk : after)
        taken += chunk.size();
    EXPECT_EQ(after.back(), "DISCON3@");
    EXPECT_EQ(taken, given + 8);
    EXPECT_LE(largest, MessageSplitter::MaxPending + block.size());
}

} // namespace
} // namespace kavro::monitor
