#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/PixelBuffer.h"
#include "outputs/MovieFileWriter.h"
#include "outputs/RecordingQuality.h"

namespace qm {

// One isolated video file. The writer is made at the first frame, at that frame's size; later
// frames are copied into buffers of that size (cut or filled from the top-left corner), because
// sources keep reusing their own buffers. `lock_` guards every field.
class ISOVideoTrack {
  public:
    static constexpr std::int64_t hevcBitRate = 24'000'000;

    ISOVideoTrack(std::filesystem::path url, std::int32_t frameRate, RecordingQuality quality,
                  int maxPendingFrames = 8);

    void append(const PixelBuffer& frame, double hostTime);
    // Finishes the file; `done` gets whether a complete file was written (false for a track
    // that never had a frame or failed), on the writer's thread or at once.
    void finish(std::function<void(bool)> done);
    bool isFinished() const;

    const std::filesystem::path& url() const { return url_; }
    bool hasFailed() const;

  private:
    bool makeWriter(int width, int height);  // under lock_
    PixelBufferRef pooledBuffer();           // under lock_

    const std::filesystem::path url_;
    const std::int32_t frameRate_;
    const RecordingQuality quality_;
    const int maxPendingFrames_;
    const double frameInterval_;

    mutable std::mutex lock_;
    std::unique_ptr<MovieFileWriter> writer_;  // guarded by lock_
    std::vector<PixelBufferRef> pool_;         // guarded by lock_
    bool failed_ = false;                      // guarded by lock_
    bool finishing_ = false;                   // guarded by lock_
    double firstTime_ = -1;                    // guarded by lock_
    double lastTime_ = -1;                     // guarded by lock_
};

}  // namespace qm
