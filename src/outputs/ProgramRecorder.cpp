/*
 * Maps host-clock times of frames and audio blocks onto one movie timeline and passes them to a
 * MovieFileWriter. The first frame sets time zero, and the length of completed pauses is
 * subtracted from later times, so the movie runs on without a gap. stop moves the writer to
 * finishing_, which leaves room for a new recording at once. The old writer closes its file there
 * and is then destroyed through releaseQueue_, or earlier by a start, a stop or the destructor.
 */
#include "outputs/ProgramRecorder.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "outputs/FinishedWriters.h"
#include "outputs/FramePacing.h"
#include "outputs/MovieVideoSettings.h"
#include "outputs/UniquePath.h"

namespace qm {

ProgramRecorder::ProgramRecorder(const HostClock& clock, int maxPendingFrames)
    : clock_(clock), maxPendingFrames_(maxPendingFrames) {}

ProgramRecorder::~ProgramRecorder() {
    // Destroying the writers waits for their files to close.
    std::vector<std::unique_ptr<MovieFileWriter>> writers;
    {
        std::lock_guard guard(lock_);
        writers = std::move(finishing_);
        if (writer_) writers.push_back(std::move(writer_));
    }
}

tl::expected<void, RecorderError> ProgramRecorder::start(const std::filesystem::path& url,
                                                         std::int32_t frameRate, Quality quality,
                                                         bool recordAudio, double width,
                                                         double height) {
    // Declared before the guard so that these writers are destroyed after the lock is released, on
    // the early returns too.
    std::vector<std::unique_ptr<MovieFileWriter>> done;
    std::lock_guard guard(lock_);
    done = takeFinished(finishing_);
    if (isRecording_) return tl::unexpected(RecorderError::busy());
    if (!isFreeOrReservedFile(url)) return tl::unexpected(RecorderError::fileExists(url.string()));

    MovieFileWriter::Settings settings;
    settings.video = movieVideoSettings(quality, static_cast<int>(width), static_cast<int>(height),
                                        frameRate, hevcBitRate);
    settings.audio = recordAudio;
    settings.maxPendingFrames = maxPendingFrames_;
    settings.queueLabel = "Quillmarrow.ProgramRecorder";
    // No field of the recording changes until the writer exists, so a failure leaves the recorder
    // stopped and ready for another start.
    auto writer = MovieFileWriter::create(url, std::move(settings));
    if (!writer) return tl::unexpected(writer.error());

    writer_ = std::move(*writer);
    url_ = url;
    isRecording_ = true;
    sessionStarted_ = false;
    sessionStart_ = 0;
    // A frame rate of 0 or less counts as 1, which avoids a division by zero.
    frameInterval_ = 1.0 / std::max(frameRate, 1);
    lastVideoTime_ = -1;
    isPaused_ = false;
    pausedTotal_ = 0;
    pauseBegan_.reset();
    return {};
}

void ProgramRecorder::appendVideo(const PixelBufferRef& frame, double hostTime) {
    std::lock_guard guard(lock_);
    if (!isRecording_ || isPaused_ || !writer_ || !frame) return;
    // The 5% tolerance keeps frames that arrive slightly early: at 30 fps the limit is about 31.7
    // ms instead of 33.3 ms. Both times are plain host times, without pauses taken off.
    if (lastVideoTime_ >= 0 && isTooSoon(hostTime - lastVideoTime_, 0.95 * frameInterval_)) return;
    const double time = hostTime - pausedTotal_;
    if (!sessionStarted_) {
        sessionStarted_ = true;
        sessionStart_ = time;
    }
    // With the first frame at 100 s and a 2 s pause since, a frame at 102.5 s lies 0.5 s into the
    // movie and gets 0.5 * 600 = 300.
    const auto pts = std::llround((time - sessionStart_) * MovieFileWriter::videoTimeScale);
    // A dropped frame leaves lastVideoTime_ alone, so the next one is not held back by the pacing
    // check.
    if (writer_->appendVideo(frame, pts)) lastVideoTime_ = hostTime;
}

void ProgramRecorder::appendAudio(const PcmBuffer& block, double hostTime) {
    {
        // This first check spares the copy when the block is not wanted. The state is tested again
        // below because it can change while the lock is released.
        std::lock_guard guard(lock_);
        if (!isRecording_ || isPaused_ || !sessionStarted_ || !writer_ || !writer_->hasAudio()) {
            return;
        }
    }
    // Copied outside the lock: the tap reuses its block.
    auto copy = std::make_shared<const PcmBuffer>(block);
    std::lock_guard guard(lock_);
    if (!isRecording_ || isPaused_ || !writer_) return;
    // A block 0.25 s after the first frame starts at sample 12000. One that begins before that
    // frame is dropped whole, not trimmed.
    const double offset = hostTime - pausedTotal_ - sessionStart_;
    if (offset < 0) return;  // audio never precedes the first frame
    writer_->appendAudio(std::move(copy), std::llround(offset * MovieFileWriter::audioSampleRate));
}

void ProgramRecorder::setPaused(bool paused) {
    std::lock_guard guard(lock_);
    // Ignoring a repeated call matters: a second pause would otherwise move pauseBegan_ forward
    // and lose the time already paused.
    if (!isRecording_ || paused == isPaused_) return;
    isPaused_ = paused;
    if (paused) {
        pauseBegan_ = clock_.now();
    } else if (pauseBegan_) {
        // Pausing at 5 s and resuming at 8 s adds 3 s, which moves later frames and audio back by
        // 3 s. This needs the append calls' host times to be on the same time base as clock_.
        pausedTotal_ += clock_.now() - *pauseBegan_;
        pauseBegan_.reset();
    }
}

void ProgramRecorder::stop(StopCompletion completion) {
    std::vector<std::unique_ptr<MovieFileWriter>> done;
    std::unique_lock guard(lock_);
    done = takeFinished(finishing_);
    if (!isRecording_ || !writer_) {
        // Unlocked first, since a completion that calls back into the recorder would block on
        // lock_.
        guard.unlock();
        if (completion) completion(std::nullopt);
        return;
    }
    isRecording_ = false;
    auto url = *url_;
    // The raw pointer stays valid after the move below, because finishing_ then owns the same
    // object; it also identifies the writer to release.
    MovieFileWriter* writer = writer_.get();
    finishing_.push_back(std::move(writer_));
    // A finished writer still holds its encoders and threads: it goes once its completion ran.
    writer->finish([this, writer, url, completion = std::move(completion)](bool written) {
        if (completion) completion(written ? std::optional(url) : std::nullopt);
        // Runs on another queue because this callback is on the writer's own queue, and destroying
        // the writer waits for its work to end.
        releaseQueue_.async([this, writer] { release(writer); });
    });
}

void ProgramRecorder::release(const MovieFileWriter* writer) {
    // Declared before the guard, so the writer is destroyed without the lock held.
    std::unique_ptr<MovieFileWriter> released;
    std::lock_guard guard(lock_);
    // The pointer is only compared, not followed: a start or stop may also have collected the
    // writer by now.
    auto found = std::find_if(finishing_.begin(), finishing_.end(),
                              [writer](const auto& w) { return w.get() == writer; });
    if (found == finishing_.end()) return;  // the destructor already took it
    released = std::move(*found);
    finishing_.erase(found);
}

bool ProgramRecorder::isRecording() const {
    std::lock_guard guard(lock_);
    return isRecording_;
}

bool ProgramRecorder::isPaused() const {
    std::lock_guard guard(lock_);
    return isPaused_;
}

bool ProgramRecorder::recordsAudio() const {
    std::lock_guard guard(lock_);
    return writer_ && writer_->hasAudio();
}

}  // namespace qm
