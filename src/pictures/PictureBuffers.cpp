#include "pictures/PictureBuffers.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace kavro {

namespace {

// Enough for two pages of four 1-megapixel pictures with room to spare; more is given back.
constexpr size_t MaxKeptBuffers = 8;
constexpr size_t MaxKeptBytes = size_t(64) << 20;

struct Buffer {
    void* Memory;
    size_t Size;
};

class BufferPool {
public:
    Buffer Take(size_t size) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // The smallest kept buffer that fits, unless it would waste more than a quarter of it.
            auto best = kept.end();
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->Size >= size && it->Size - size <= size / 4 && (best == kept.end() || it->Size < best->Size))
                    best = it;
            if (best != kept.end()) {
                const Buffer taken = *best;
                keptBytes -= taken.Size;
                kept.erase(best);
                return taken;
            }
        }
        return {std::malloc(size), size};
    }

    void Give(const Buffer& buffer) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (kept.size() < MaxKeptBuffers && keptBytes + buffer.Size <= MaxKeptBytes) {
                kept.push_back(buffer);
                keptBytes += buffer.Size;
                return;
            }
        }
        std::free(buffer.Memory);
    }

private:
    std::mutex mutex;
    std::vector<Buffer> kept; ///< released, ready for the next picture
    size_t keptBytes = 0;
};

// Never destroyed: a picture may be released after static destruction has begun.
BufferPool& Pool() {
    static BufferPool* pool = new BufferPool;
    return *pool;
}

void ReturnBuffer(void* info) {
    const std::unique_ptr<Buffer> buffer(static_cast<Buffer*>(info));
    Pool().Give(*buffer);
}

} // namespace

QImage NewRgb32Picture(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    auto buffer = std::make_unique<Buffer>(Pool().Take(size_t(bytesPerLine) * size_t(height)));
    if (!buffer->Memory)
        return {};
    QImage image(static_cast<uchar*>(buffer->Memory), width, height, bytesPerLine, QImage::Format_RGB32, ReturnBuffer,
                 buffer.get());
    if (image.isNull()) {
        Pool().Give(*buffer);
        return {};
    }
    buffer.release(); // now the picture's, given back by ReturnBuffer
    return image;
}

} // namespace kavro
