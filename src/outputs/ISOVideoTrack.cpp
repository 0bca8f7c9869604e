/*
 * Records one source into its own movie file by copying frames into pooled buffers and handing
 * them to a MovieFileWriter. The first append makes the writer; if that fails, failed_ turns away
 * all later frames. Timestamps count from the first frame, and finish() shuts out further frames
 * before it closes the writer.
 */
#include "outputs/ISOVideoTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Log.h"
#include "outputs/FramePacing.h"

namespace qm {

ISOVideoTrack::ISOVideoTrack(std::filesystem::path url, std::int32_t frameRate,
                             RecordingQuality quality, int maxPendingFrames)
    : url_(std::move(url)),
      frameRate_(frameRate),
      quality_(quality),
      maxPendingFrames_(maxPendingFrames),
      frameInterval_(1.0 / std::max(frameRate, 1)) {}

bool ISOVideoTrack::makeWriter(int width, int height) {
    if (width < 1 || height < 1) return false;
    MovieFileWriter::Settings settings;
    settings.video = movieVideoSettings(quality_, width, height, frameRate_, hevcBitRate);
    settings.maxPendingFrames = maxPendingFrames_;
    settings.queueLabel = "Quillmarrow.ISOVideo";
    auto writer = MovieFileWriter::create(url_, std::move(settings));
    if (!writer) {
        qCWarning(lcOutputs) << url_.c_str() << writer.error().message.c_str();
        return false;
    }
    writer_ = std::move(*writer);
    return true;
}

PixelBufferRef ISOVideoTrack::pooledBuffer() {
    // A buffer that only the pool still holds has been encoded and can be reused.
    for (auto& buffer : pool_) {
        // New references are handed out only here, under lock_, so a count of one cannot rise
        // behind this check.
        if (buffer.use_count() == 1) return buffer;
    }
    pool_.push_back(PixelBuffer::create(writer_->width(), writer_->height()));
    return pool_.back();
}

void ISOVideoTrack::append(const PixelBuffer& frame, double hostTime) {
    std::lock_guard guard(lock_);
    if (failed_ || finishing_) return;
    // At 30 frames per second the limit is about 31.7 ms, so a 60 fps source loses every other
    // frame. lastTime_ moves only when the writer accepts a frame, so a refused one does not hold
    // back the next.
    if (lastTime_ >= 0 && isTooSoon(hostTime - lastTime_, 0.95 * frameInterval_)) return;
    if (!writer_ && !makeWriter(frame.width(), frame.height())) {
        failed_ = true;  // no more frames for the rest of the recording
        return;
    }
    PixelBufferRef copy = pooledBuffer();
    frame.waitUntilReady();
    const bool sameSize = frame.width() == copy->width() && frame.height() == copy->height();
    // A reused buffer still holds an older picture, which would show around a smaller frame.
    if (!sameSize) copy->fill(0, 0, 0, 255);
    const int rows = std::min(frame.height(), copy->height());
    const std::size_t bytes = static_cast<std::size_t>(std::min(frame.width(), copy->width())) * 4;
    for (int y = 0; y < rows; ++y) std::memcpy(copy->row(y), frame.row(y), bytes);

    if (firstTime_ < 0) firstTime_ = hostTime;
    const auto pts = std::llround((hostTime - firstTime_) * MovieFileWriter::videoTimeScale);
    if (writer_->appendVideo(std::move(copy), pts)) lastTime_ = hostTime;
}

void ISOVideoTrack::finish(std::function<void(bool)> done) {
    std::unique_lock guard(lock_);
    finishing_ = true;
    if (!writer_) {
        // Unlocked first, so the callback may call back into this track without a deadlock.
        guard.unlock();
        if (done) done(false);
        return;
    }
    writer_->finish(std::move(done));
}

bool ISOVideoTrack::isFinished() const {
    std::lock_guard guard(lock_);
    return !writer_ || writer_->isFinished();
}

bool ISOVideoTrack::hasFailed() const {
    std::lock_guard guard(lock_);
    return failed_;
}

}  // namespace qm
