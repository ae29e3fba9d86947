#include "MessageSplitter.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kavro::monitor {

namespace {

struct Prefix {
    std::string_view Text;
    int Separators; ///< the '@' a well-formed message of this kind holds
};
constexpr std::array<Prefix, 4> Prefixes{{{"INFO!!", 5}, {"ANSWER", 4}, {"RESULT", 2}, {"DISCON", 1}}};
constexpr qsizetype PrefixLength = 6;

std::string_view View(const QByteArray& bytes, qsizetype from) {
    return std::string_view(bytes.constData() + from, static_cast<std::size_t>(bytes.size() - from));
}

const Prefix* PrefixAt(const QByteArray& bytes, qsizetype at) {
    const std::string_view rest = View(bytes, at);
    for (const Prefix& p : Prefixes) {
        if (rest.substr(0, p.Text.size()) == p.Text)
            return &p;
    }
    return nullptr;
}

/// True when the bytes from `at` to the end may still become a prefix.
bool MayBecomePrefix(const QByteArray& bytes, qsizetype at) {
    const std::string_view rest = View(bytes, at);
    if (rest.size() >= static_cast<std::size_t>(PrefixLength))
        return false;
    for (const Prefix& p : Prefixes) {
        if (p.Text.substr(0, rest.size()) == rest)
            return true;
    }
    return false;
}

} // namespace

qsizetype MessageSplitter::ChunkEnd(qsizetype start, qsizetype scanFrom) const {
    const Prefix* prefix = PrefixAt(buffer, start);
    qsizetype end = start + 1;
    if (prefix) {
        // A message holds at least its separators; a field with "@" in it adds more, so the message runs
        // on until the next one begins, or the bytes at hand end with "@".
        end = start + PrefixLength;
        for (int n = 0; n < prefix->Separators; ++n) {
            end = buffer.indexOf('@', end);
            if (end < 0)
                return -1;
            ++end;
        }
    }
    // One pass to the next prefix: the scan costs what it skips, however many messages are glued.
    for (qsizetype at = std::max(end, scanFrom); at + PrefixLength <= buffer.size(); ++at) {
        if (PrefixAt(buffer, at))
            return at;
    }
    // Bytes that belong to no message wait for the next prefix, so that a trickle of garbage makes one
    // record, not one per byte.
    if (!prefix)
        return -1;
    for (qsizetype at = std::max(end, buffer.size() - (PrefixLength - 1)); at < buffer.size(); ++at) {
        if (MayBecomePrefix(buffer, at))
            return -1;
    }
    return buffer.endsWith('@') ? buffer.size() : -1;
}

std::vector<QByteArray> MessageSplitter::Feed(const QByteArray& bytes) {
    std::vector<QByteArray> chunks;
    buffer += bytes;
    qsizetype start = 0;
    while (start < buffer.size()) {
        // Bytes of the waiting chunk already searched for a prefix are not searched again.
        qsizetype end = ChunkEnd(start, start == 0 ? scanned : 0);
        if (end < 0) {
            if (buffer.size() - start < MaxPending) {
                scanned = std::max<qsizetype>(0, buffer.size() - start - (PrefixLength - 1));
                break;
            }
            end = buffer.size();
        }
        chunks.push_back(buffer.mid(start, end - start));
        start = end;
        scanned = 0;
    }
    buffer.remove(0, start);
    return chunks;
}

QByteArray MessageSplitter::Flush() {
    QByteArray rest;
    rest.swap(buffer);
    scanned = 0;
    return rest;
}

} // namespace kavro::monitor
