#pragma once
// TCP delivers the client's messages glued together or cut anywhere, and they carry no terminator:
// the splitter finds where each one ends from its known prefix and its fields, and keeps at most
// MaxPending bytes of one connection.

#include <QByteArray>
#include <vector>

namespace kavro::monitor {

class MessageSplitter {
public:
    /// A connection never holds more than this; a longer stretch without an end is given up as one chunk.
    static constexpr qsizetype MaxPending = 64 * 1024;

    /// Takes the next bytes of the stream; returns the chunks that are now complete, in order: messages,
    /// and the bytes between them that belong to none (each stored raw by the caller).
    std::vector<QByteArray> Feed(const QByteArray& bytes);
    /// The connection ended: what is left, if anything.
    QByteArray Flush();
    qsizetype Pending() const { return buffer.size(); }

private:
    /// Where the chunk that starts at `start` ends, or -1 while it may still grow; the search for the
    /// next prefix begins no earlier than `scanFrom`.
    qsizetype ChunkEnd(qsizetype start, qsizetype scanFrom) const;

    QByteArray buffer;
    qsizetype scanned = 0; ///< the waiting chunk holds no prefix before this
};

} // namespace kavro::monitor
