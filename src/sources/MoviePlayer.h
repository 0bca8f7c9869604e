#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/PixelBuffer.h"
#include "platform/codec/MovieDecoder.h"

namespace qm {

// Plays the video of one movie file, silently, as BGRA frames on its own decode thread. The
// position is item time in seconds: it moves with the injected clock while playing and stands
// still while paused, while the file opens and from a seek until its target's picture has been
// handed out. Seeks are exact (from the key frame before the target, dropping the pictures
// before it) and coalesced: the newest target wins. A target before the first picture shows
// the first picture. At the end of the item the playhead stays at the end and the end
// handler runs once, on the decode thread. One boundary time can be watched; its handler runs on
// the main queue when playback crosses it.
//
// Every member may be called from any thread; `lock_` guards all state shared with the decode
// thread and is never held while a handler runs. Destruction stops and joins the decode thread.
class MoviePlayer {
  public:
    MoviePlayer(const HostClock& clock, MainQueue& mainQueue);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Drops the current item and starts one for `path`, at 0. An unreadable file gives an item
    // that never has a frame, and one log line with the path and FFmpeg's reason.
    void replaceItem(const std::filesystem::path& path);
    bool hasItem() const;
    // Drops the item and joins its decode thread; no handler runs once this returns.
    void close();

    double rate() const;
    void play();
    void pause();
    double currentTime() const;
    double itemTime(double hostTime) const;
    // The item's length in seconds; NaN while unknown and without an item.
    double duration() const;
    void seek(double seconds);

    void setItemEndHandler(std::function<void()> handler);
    // Watches `time` (none: nothing), replacing the previous boundary.
    void setBoundary(std::optional<double> time, std::function<void()> handler);

    // The newest decoded frame at or before `itemTime` that has not been handed out yet. Its
    // presentation time is its item time in 1/600 s.
    std::optional<Frame> copyNewFrame(double itemTime);

  private:
    struct Item;
    void run(Item& item);
    void decodeAhead(std::unique_lock<std::mutex>& guard, Item& item,
                     ffmpeg::MovieDecoder& decoder);
    void seekOnDecodeThread(std::unique_lock<std::mutex>& guard, Item& item,
                            ffmpeg::MovieDecoder& decoder, double target);
    // What decoding from where the demuxer stands found: the picture on screen at the target
    // (the last one at or before it) and the one after it.
    struct Landing {
        std::optional<ffmpeg::MovieDecoder::Picture> shown;
        std::optional<ffmpeg::MovieDecoder::Picture> after;
        bool ended = false;
        std::optional<std::string> error;
        bool superseded = false;  // stopped, or a newer seek came in
    };
    // Called and returns without the lock.
    Landing decodeUpTo(std::unique_lock<std::mutex>& guard, Item& item,
                       ffmpeg::MovieDecoder& decoder, double target, std::uint64_t generation);
    // Null when the picture cannot be converted; called without the lock.
    std::optional<Frame> makeFrame(Item& item, ffmpeg::MovieDecoder& decoder,
                                   const ffmpeg::MovieDecoder::Picture& picture);
    void endOfStream(Item& item, std::optional<std::string> error);
    void checkEvents(std::unique_lock<std::mutex>& guard);
    void waitForWork(std::unique_lock<std::mutex>& guard, const Item& item);
    double timeLocked(double hostTime) const;
    void resume();  // with lock_ held: the playhead moves on from the target of a seek

    const HostClock& clock_;
    MainQueue& mainQueue_;
    mutable std::mutex lock_;
    mutable std::condition_variable wake_;
    std::unique_ptr<Item> item_;         // guarded by lock_ (the pointer)
    double rate_ = 0;                    // guarded by lock_
    double anchorItemTime_ = 0;          // guarded by lock_
    double anchorHostTime_ = 0;          // guarded by lock_
    bool holding_ = false;               // guarded by lock_: opening, seeking or showing the target
    bool seekDecoded_ = false;           // guarded by lock_: the target's picture waits in frames_
    std::optional<double> pendingSeek_;  // guarded by lock_
    std::uint64_t seekGeneration_ = 0;   // guarded by lock_
    double endTime_ = 0;                 // guarded by lock_, NaN while unknown
    bool endFired_ = false;              // guarded by lock_
    double watchedFrom_ = 0;             // guarded by lock_
    std::optional<double> boundary_;     // guarded by lock_
    std::function<void()> boundaryHandler_;  // guarded by lock_
    std::function<void()> endHandler_;       // guarded by lock_
    std::deque<Frame> frames_;               // guarded by lock_
};

}  // namespace qm
