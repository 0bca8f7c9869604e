#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/PixelBuffer.h"
#include "outputs/ISOVideoTrack.h"
#include "outputs/RecordingQuality.h"

namespace qm {

// Records each selected video source into its own movie "video-" + cleaned name + ".mov" in
// the recording's folder, taking the source's newest frame on every program tick (so each file
// runs at the track's frame rate whatever the source's own rate). Ticks come from the frame-clock
// thread, start and stop from the main thread. `lock_` guards the track map and the provider;
// each track has its own lock, so tracks never wait for one another.
class MultiTrackVideoRecorder {
  public:
    using SourceList = std::vector<std::pair<std::string, std::string>>;  // (identifier, name)
    using FrameProvider = std::function<PixelBufferRef(const std::string& sourceId)>;
    // The files that were written completely.
    using StopCompletion = std::function<void(std::vector<std::filesystem::path>)>;

    explicit MultiTrackVideoRecorder(int maxPendingFrames = 8);
    ~MultiTrackVideoRecorder();
    MultiTrackVideoRecorder(const MultiTrackVideoRecorder&) = delete;
    MultiTrackVideoRecorder& operator=(const MultiTrackVideoRecorder&) = delete;

    void start(const std::filesystem::path& folder, const SourceList& sources,
               std::int32_t frameRate, RecordingQuality quality, FrameProvider frameProvider);
    void appendFrames(double hostTime);
    // Returns at once; the completion runs once every file has finished (at once when nothing
    // was recording), on the thread of the last writer to finish.
    void stop(StopCompletion completion);

    bool isRecording() const;
    std::map<std::string, std::filesystem::path> filePaths() const;

  private:
    const int maxPendingFrames_;
    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<ISOVideoTrack>> tracks_;  // guarded by lock_
    std::vector<std::shared_ptr<ISOVideoTrack>> finishing_;         // guarded by lock_
    FrameProvider frameProvider_;                                   // guarded by lock_
    bool isRecording_ = false;                                      // guarded by lock_
};

}  // namespace qm
