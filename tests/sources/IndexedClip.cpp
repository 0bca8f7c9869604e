#include "IndexedClip.h"

#include <cstdlib>
#include <future>

#include "outputs/MovieFileWriter.h"

namespace qm::test {

namespace {

constexpr int kBits = 8;

PixelBufferRef indexPicture(int index, int width, int height) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->row(y);
        for (int x = 0; x < width; ++x) {
            const bool set = (index >> (kBits - 1 - x * kBits / width)) & 1;
            row[x * 4 + 0] = set ? 20 : 230;
            row[x * 4 + 1] = set ? 220 : 40;
            row[x * 4 + 2] = set ? 230 : 20;
            row[x * 4 + 3] = 255;
        }
    }
    return picture;
}

}  // namespace

bool writeIndexedClip(const std::filesystem::path& path, IndexedClipShape shape) {
    MovieFileWriter::Settings settings;
    settings.video.encoderName = "libx264";
    settings.video.width = shape.width;
    settings.video.height = shape.height;
    settings.video.averageBitRate = std::int64_t{shape.width} * shape.height * 8;
    settings.video.expectedFrameRate = shape.frameRate;
    settings.video.maxKeyFrameInterval = shape.keyFrameInterval;
    settings.video.options = {{"preset", "ultrafast"}, {"x264-params", "scenecut=0"}};
    settings.maxPendingFrames = shape.frames;
    auto writer = MovieFileWriter::create(path, settings);
    if (!writer) return false;
    for (int i = 0; i < shape.frames; ++i) {
        const auto time = std::int64_t{i} * MovieFileWriter::videoTimeScale / shape.frameRate;
        if (!(*writer)->appendVideo(indexPicture(i, shape.width, shape.height), time)) {
            return false;
        }
    }
    std::promise<bool> written;
    (*writer)->finish([&](bool ok) { written.set_value(ok); });
    const bool ok = written.get_future().get();
    while (!(*writer)->isFinished()) std::this_thread::yield();
    return ok;
}

int indexShownBy(const PixelBuffer& picture) {
    int index = 0;
    const std::uint8_t* row = picture.row(picture.height() / 2);
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = (2 * bit + 1) * picture.width() / (2 * kBits);
        const int blue = row[x * 4 + 0];
        const int red = row[x * 4 + 2];
        if (std::abs(red - blue) < 100) return -1;
        index = index * 2 + (red > blue ? 1 : 0);
    }
    return index;
}

}  // namespace qm::test
