#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tl/expected.hpp>
#include <vector>

#include "base/HostClock.h"
#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "outputs/MovieFileWriter.h"
#include "outputs/RecorderError.h"
#include "outputs/RecordingQuality.h"

namespace qm {

// Records the program canvas, and optionally the program mix, into one movie file. Frames come
// from the frame-clock thread, audio blocks from the program tap thread, start/pause/stop from
// the main thread; one lock (`lock_`) guards every field and is never held while encoding.
class ProgramRecorder {
  public:
    using Quality = RecordingQuality;
    using StopCompletion = std::function<void(std::optional<std::filesystem::path>)>;

    static constexpr std::int64_t hevcBitRate = 40'000'000;

    // `maxPendingFrames`: frames the encoder may fall behind before later ones are dropped.
    explicit ProgramRecorder(const HostClock& clock, int maxPendingFrames = 8);
    ~ProgramRecorder();
    ProgramRecorder(const ProgramRecorder&) = delete;
    ProgramRecorder& operator=(const ProgramRecorder&) = delete;

    // Starts writing `url`, which must not exist yet or be an empty file reserved for it.
    // Fails with `busy` while a recording runs.
    tl::expected<void, RecorderError> start(const std::filesystem::path& url,
                                            std::int32_t frameRate, Quality quality,
                                            bool recordAudio, double width, double height);
    void appendVideo(const PixelBufferRef& frame, double hostTime);
    void appendAudio(const PcmBuffer& block, double hostTime);
    void setPaused(bool paused);
    // The completion gets the URL when the file was written completely, otherwise nothing:
    // at once when no recording runs, else on the writer's thread once the file is closed.
    void stop(StopCompletion completion);

    bool isRecording() const;
    bool isPaused() const;
    // Whether the running recording has an audio track.
    bool recordsAudio() const;

  private:
    void release(const MovieFileWriter* writer);

    const HostClock& clock_;
    const int maxPendingFrames_;

    mutable std::mutex lock_;
    std::unique_ptr<MovieFileWriter> writer_;                  // guarded by lock_
    std::vector<std::unique_ptr<MovieFileWriter>> finishing_;  // guarded by lock_
    std::optional<std::filesystem::path> url_;                 // guarded by lock_
    bool isRecording_ = false;                                 // guarded by lock_
    bool sessionStarted_ = false;                              // guarded by lock_
    double sessionStart_ = 0;  // host seconds of the first frame, less pauses; guarded by lock_
    bool isPaused_ = false;    // guarded by lock_
    double pausedTotal_ = 0;   // guarded by lock_
    std::optional<double> pauseBegan_;  // guarded by lock_
    double frameInterval_ = 1.0 / 30;   // guarded by lock_
    double lastVideoTime_ = -1;         // guarded by lock_
    // Lets finished writers go off their own threads; last, so it drains before the rest goes.
    SerialQueue releaseQueue_{"Quillmarrow.ProgramRecorder.release"};
};

}  // namespace qm
