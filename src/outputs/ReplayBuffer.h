#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/MainQueue.h"
#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "outputs/ReplayContents.h"
#include "outputs/UniquePath.h"
#include "platform/codec/BgraFrameConverter.h"

namespace qm {

// Keeps the last stretch of the program in memory while enabled: H.264 frames (no reordering,
// a key frame at least every 2 s) trimmed to the replay length starting at a key frame, and raw
// copies of the program audio kept 1 s longer. A save writes copies of both to a movie file
// while buffering goes on.
//
// Frames come from the frame-clock thread and are encoded on "Quillmarrow.ReplayBuffer.encode";
// audio comes from the program tap thread; configure and save from the main thread. `lock_`
// guards the lists and flags and is never held while encoding, copying audio or writing a file.
class ReplayBuffer {
  public:
    using SaveCompletion = std::function<void(std::optional<std::filesystem::path>)>;

    static constexpr double minFrameInterval = 0.94 / 30;
    static constexpr std::int64_t bitRate = 12'000'000;
    static constexpr int keyFrameIntervalFrames = 60;  // 2 s at 30 frames per second

    explicit ReplayBuffer(MainQueue& mainQueue, int maxPendingFrames = 8);
    ~ReplayBuffer();
    ReplayBuffer(const ReplayBuffer&) = delete;
    ReplayBuffer& operator=(const ReplayBuffer&) = delete;

    // Disabling or a new size discards the buffer; a new length alone keeps it.
    void configure(bool enabled, double duration, int width, int height);
    void appendVideo(const PixelBufferRef& frame, double hostTime);
    void appendAudio(const PcmBuffer& block, double hostTime);
    // Writes the buffered replay into `file`'s partial file and renames it to its destination
    // (which must be free) when complete. The completion runs once, on the main queue, with the
    // name the replay got or nothing. A save while one runs, while disabled or with nothing
    // buffered completes with nothing; a failed save leaves no file.
    void save(const PartialFile& file, SaveCompletion completion);

    // A copy of what is buffered now.
    ReplayContents contents() const;
    bool isSaving() const;
    // Returns once every frame and session change handed to the encoder so far is done.
    void waitUntilEncoded();
    // Returns once the save running now, if any, has handed its completion to the main queue.
    void waitUntilSaved();

  private:
    struct Session;
    void sessionStep(int width, int height);                // on encodeQueue_
    void reset();                                           // on encodeQueue_
    ffmpeg::FramePtr convert(const PixelBufferRef& frame);  // on convertQueue_
    // On encodeQueue_; `width` and `height` are those of the frame before conversion.
    void encode(ffmpeg::FramePtr frame, int width, int height, double hostTime);
    void store(ReplayVideoFrame frame);
    void trimAudio(double newest);  // lock_ held

    MainQueue& mainQueue_;
    const int maxPendingFrames_;
    std::unique_ptr<Session> session_;                       // used on encodeQueue_ only
    std::unique_ptr<ffmpeg::BgraFrameConverter> converter_;  // used on convertQueue_ only
    PixelBufferRef lastSource_;                              // used on convertQueue_ only
    ffmpeg::FramePtr lastConverted_;                         // used on convertQueue_ only

    mutable std::mutex lock_;
    bool enabled_ = false;                                 // guarded by lock_
    double duration_ = 60;                                 // guarded by lock_
    int width_ = 0, height_ = 0;                           // session's size; guarded by lock_
    int requestedWidth_ = 0, requestedHeight_ = 0;         // guarded by lock_
    std::shared_ptr<const AVCodecParameters> parameters_;  // guarded by lock_
    std::deque<ReplayVideoFrame> video_;                   // guarded by lock_
    std::deque<ReplayAudioBlock> audio_;                   // guarded by lock_
    double lastVideoTime_ = -1;                            // guarded by lock_
    double firstVideoTime_ = -1;  // guarded by lock_: first frame taken since the last reset
    bool saving_ = false;         // guarded by lock_
    std::atomic<int> pendingFrames_{0};

    // Last: destroyed first, so queued work still sees every member.
    SerialQueue saveQueue_{"Quillmarrow.ReplayBuffer.save"};
    SerialQueue encodeQueue_{"Quillmarrow.ReplayBuffer.encode"};
    // Conversions hand their frames on to encodeQueue_, so this one goes first.
    SerialQueue convertQueue_{"Quillmarrow.ReplayBuffer.convert"};
};

}  // namespace qm
