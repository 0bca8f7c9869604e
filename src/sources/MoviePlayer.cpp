/*
 * Plays one movie file from a clock anchor and a short queue of frames, which a decode thread
 * fills and callers drain. The moving position is not stored but worked out from the anchor pair,
 * the rate and the hold flag. A seek records its target, raises seekGeneration_ and clears the
 * queue; the decode thread then finds and queues the target's picture, and copyNewFrame ends the
 * hold. Decoding runs without lock_, and comparing the generation afterwards drops the results of
 * an overtaken seek.
 */
#include "sources/MoviePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "sources/PixelBufferRecycler.h"
#include "sources/SourceLog.h"

namespace qm {

namespace {

constexpr std::size_t kFramesAhead = 3;
constexpr double kTimescale = 600;
// Picture times and seek targets closer than this are the same instant.
constexpr double kSameTime = 1e-4;
// While playing, the decode thread looks at the clock at least this often for the boundary and
// the item end (it is also woken by every query of the position).
constexpr double kLongestEventWait = 0.05;
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
// How much further back than the target the first repeated seek starts; each next one doubles it.
constexpr double kFirstStepBack = 1.0;

// Rounds to the nearest 1/600 s, so that seek targets, boundaries and frame times share one grid:
// 1.2345 s is 740.7 ticks and becomes 741 / 600 = 1.235 s.
double onTimescale(double seconds) { return std::round(seconds * kTimescale) / kTimescale; }

}  // namespace

// The decode thread keeps a reference to this while the owning pointer is moved, so it lives on
// the heap and is freed only after the join.
struct MoviePlayer::Item {
    std::filesystem::path path;
    bool stopping = false;                           // guarded by the player's lock_
    bool endOfStream = false;                        // guarded by the player's lock_
    double lastPictureTime = -1;                     // decode thread only
    bool reportedError = false;                      // decode thread only
    PixelBufferRecycler pictures{kFramesAhead + 4};  // decode thread only
    std::thread thread;
};

MoviePlayer::MoviePlayer(const HostClock& clock, MainQueue& mainQueue)
    : clock_(clock), mainQueue_(mainQueue), endTime_(kUnknown) {}

MoviePlayer::~MoviePlayer() { close(); }

// Takes the item out under the lock but joins outside it, because the thread needs lock_ to see
// stopping and leave. The item-end handler must not call this: it runs on the decode thread, which
// would then join itself.
void MoviePlayer::close() {
    std::unique_ptr<Item> old;
    {
        std::lock_guard guard(lock_);
        if (!item_) return;
        item_->stopping = true;
        old = std::move(item_);
    }
    wake_.notify_all();
    old->thread.join();
}

void MoviePlayer::replaceItem(const std::filesystem::path& path) {
    close();
    std::lock_guard guard(lock_);
    auto item = std::make_unique<Item>();
    item->path = path;
    anchorItemTime_ = 0;
    anchorHostTime_ = clock_.now();
    // Opening is treated as a seek to 0: the playhead holds until the first picture is handed out.
    // rate_ is left alone, so a player that was playing goes on with the new item.
    holding_ = true;
    seekDecoded_ = false;
    pendingSeek_ = 0.0;
    ++seekGeneration_;
    endTime_ = kUnknown;
    endFired_ = false;
    watchedFrom_ = 0;
    frames_.clear();
    Item& started = *item;
    item->thread = std::thread([this, &started] { run(started); });
    item_ = std::move(item);
}

bool MoviePlayer::hasItem() const {
    std::lock_guard guard(lock_);
    return item_ != nullptr;
}

double MoviePlayer::rate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

void MoviePlayer::play() {
    {
        std::lock_guard guard(lock_);
        if (rate_ > 0) return;
        const double now = clock_.now();
        anchorItemTime_ = timeLocked(now);
        anchorHostTime_ = now;
        rate_ = 1;
    }
    wake_.notify_all();
}

void MoviePlayer::pause() {
    std::lock_guard guard(lock_);
    const double now = clock_.now();
    // Fixes the position while the old rate still applies; with rate_ at 0 first, the time played
    // since the last anchor would be lost.
    anchorItemTime_ = timeLocked(now);
    anchorHostTime_ = now;
    rate_ = 0;
}

double MoviePlayer::currentTime() const { return itemTime(clock_.now()); }

double MoviePlayer::itemTime(double hostTime) const {
    double time = 0;
    {
        std::lock_guard guard(lock_);
        time = timeLocked(hostTime);
    }
    wake_.notify_all();
    return time;
}

// Needs lock_. Anchored at item time 2 and host time 100, a query for 100.5 gives 2.5, or 2.4 when
// the item ends there. While holding or paused, and for host times before the anchor, it gives 2.
double MoviePlayer::timeLocked(double hostTime) const {
    if (!item_) return 0;
    double time = anchorItemTime_;
    if (rate_ > 0 && !holding_) time += std::max(0.0, hostTime - anchorHostTime_);
    if (std::isfinite(endTime_)) time = std::min(time, endTime_);
    return time;
}

double MoviePlayer::duration() const {
    std::lock_guard guard(lock_);
    return item_ ? endTime_ : kUnknown;
}

void MoviePlayer::seek(double seconds) {
    {
        std::lock_guard guard(lock_);
        if (!item_) return;
        double target = std::isnan(seconds) ? 0.0 : std::max(0.0, onTimescale(seconds));
        if (std::isfinite(endTime_)) target = std::min(target, endTime_);
        anchorItemTime_ = target;
        anchorHostTime_ = clock_.now();
        holding_ = true;
        seekDecoded_ = false;
        pendingSeek_ = target;
        ++seekGeneration_;
        frames_.clear();
        endFired_ = false;
        // A boundary at or before the target counts as passed, while one after it can fire again.
        watchedFrom_ = target;
    }
    wake_.notify_all();
}

void MoviePlayer::setItemEndHandler(std::function<void()> handler) {
    std::lock_guard guard(lock_);
    endHandler_ = std::move(handler);
}

void MoviePlayer::setBoundary(std::optional<double> time, std::function<void()> handler) {
    {
        std::lock_guard guard(lock_);
        // On the same grid as seek targets, so that a seek to exactly this time does not count as
        // crossing it.
        boundary_ = time ? std::optional(onTimescale(*time)) : std::nullopt;
        boundaryHandler_ = std::move(handler);
    }
    wake_.notify_all();
}

std::optional<Frame> MoviePlayer::copyNewFrame(double itemTime) {
    std::optional<Frame> frame;
    {
        std::lock_guard guard(lock_);
        // Searches from the back for the newest frame that is due and drops the older ones with
        // it: with frames at 1.000, 1.033 and 1.067, a call for 1.04 returns 1.033 and leaves
        // 1.067.
        auto newest = std::find_if(frames_.rbegin(), frames_.rend(), [&](const Frame& f) {
            return f.presentationTime <= itemTime + kSameTime;
        });
        if (newest == frames_.rend()) return std::nullopt;
        frame = std::move(*newest);
        frames_.erase(frames_.begin(), newest.base());
        // The playhead waits on the target of a seek until its picture is shown.
        if (holding_ && seekDecoded_) resume();
    }
    wake_.notify_all();
    return frame;
}

// --- decode thread ----------------------------------------------------------------------------

void MoviePlayer::run(Item& item) {
    auto opened = ffmpeg::MovieDecoder::open(item.path.string());
    if (!opened) {
        logSourceWarning("Cannot play the clip \"" + item.path.string() + "\": " + opened.error());
        return;
    }
    ffmpeg::MovieDecoder& decoder = **opened;
    std::unique_lock guard(lock_);
    endTime_ = decoder.duration();
    // A seek comes first, then due events, then filling the queue; the thread sleeps only when
    // none of these is left. The lock is held here except inside the calls that release it.
    while (!item.stopping) {
        if (pendingSeek_) {
            const double target = *pendingSeek_;
            pendingSeek_.reset();
            seekOnDecodeThread(guard, item, decoder, target);
            continue;
        }
        checkEvents(guard);
        // checkEvents may have let go of the lock, and the end handler may itself have called
        // seek.
        if (item.stopping || pendingSeek_) continue;
        if (!item.endOfStream && frames_.size() < kFramesAhead) {
            decodeAhead(guard, item, decoder);
            continue;
        }
        waitForWork(guard, item);
    }
}

// Decodes one picture without the lock, so that callers are not blocked meanwhile. A picture
// without a usable time is skipped and does not end the stream.
void MoviePlayer::decodeAhead(std::unique_lock<std::mutex>& guard, Item& item,
                              ffmpeg::MovieDecoder& decoder) {
    const std::uint64_t generation = seekGeneration_;
    guard.unlock();
    auto next = decoder.decodeNext();
    std::optional<Frame> frame;
    if (next && *next && !std::isnan((*next)->time)) frame = makeFrame(item, decoder, **next);
    guard.lock();
    if (generation != seekGeneration_) return;  // a seek came in: its pictures start afresh
    if (!next) {
        endOfStream(item, next.error());
    } else if (!*next) {
        endOfStream(item, std::nullopt);
    } else if (frame) {
        frames_.push_back(std::move(*frame));
    }
}

// Keeps the latest picture at or before the target by overwriting shown: for target 1.05 in a 30
// fps clip, 1.000 and then 1.033 are kept and 1.067 becomes after. It looks for a newer seek
// before each picture, so a long run-up is given up early.
MoviePlayer::Landing MoviePlayer::decodeUpTo(std::unique_lock<std::mutex>& guard, Item& item,
                                             ffmpeg::MovieDecoder& decoder, double target,
                                             std::uint64_t generation) {
    Landing landing;
    for (;;) {
        guard.lock();
        landing.superseded = item.stopping || generation != seekGeneration_;
        guard.unlock();
        if (landing.superseded) return landing;
        auto next = decoder.decodeNext();
        if (!next || !*next) {
            if (!next) landing.error = next.error();
            landing.ended = true;
            return landing;
        }
        if (std::isnan((*next)->time)) continue;  // a picture that cannot be placed
        if ((*next)->time <= target + kSameTime) {
            landing.shown = std::move(**next);
            continue;
        }
        landing.after = std::move(**next);
        return landing;
    }
}

void MoviePlayer::seekOnDecodeThread(std::unique_lock<std::mutex>& guard, Item& item,
                                     ffmpeg::MovieDecoder& decoder, double target) {
    const std::uint64_t generation = seekGeneration_;
    item.endOfStream = false;
    guard.unlock();
    // The demuxers of MPEG program and transport streams can land after the key frame before
    // the target, so that every picture is later than it: seek again further back, and at last
    // from the start. A failed seek leaves the demuxer where it was; decoding on still finds the
    // target when it lies ahead.
    Landing landing;
    // Target 5 is tried from 5, 4, 3, 1 and finally 0, stopping once a picture at or before 5
    // turns up.
    for (double back = 0;; back = std::max(2 * back, kFirstStepBack)) {
        const double from = std::max(0.0, target - back);
        (void)(from > 0 ? decoder.seekBefore(from) : decoder.seekToStart());
        landing = decodeUpTo(guard, item, decoder, target, generation);
        if (landing.superseded || landing.shown || from <= 0) break;
    }
    std::vector<Frame> decoded;
    for (auto* picture : {&landing.shown, &landing.after}) {
        if (!*picture) continue;
        if (auto frame = makeFrame(item, decoder, **picture)) decoded.push_back(std::move(*frame));
    }
    guard.lock();
    // A newer seek may have come in during the conversion, and its queue must not receive these
    // frames.
    if (item.stopping || generation != seekGeneration_) return;
    if (landing.ended) endOfStream(item, landing.error);
    // No picture will arrive to end the hold, so it ends here; otherwise the clock would stand
    // still and the item end would never be reached.
    if (decoded.empty()) {
        resume();
        return;
    }
    // Nothing at or before the target, even from the start: the playhead moves on to the first
    // picture, which is handed out next.
    if (!landing.shown) anchorItemTime_ = watchedFrom_ = decoded.front().presentationTime;
    for (auto& frame : decoded) frames_.push_back(std::move(frame));
    seekDecoded_ = true;
}

void MoviePlayer::resume() {
    holding_ = false;
    seekDecoded_ = false;
    anchorHostTime_ = clock_.now();
    watchedFrom_ = anchorItemTime_;
}

std::optional<Frame> MoviePlayer::makeFrame(Item& item, ffmpeg::MovieDecoder& decoder,
                                            const ffmpeg::MovieDecoder::Picture& picture) {
    item.lastPictureTime = std::max(item.lastPictureTime, picture.time);
    PixelBufferRef buffer = item.pictures.take(picture.frame->width, picture.frame->height);
    if (auto converted = decoder.convert(picture, buffer->data(), buffer->bytesPerRow());
        !converted) {
        if (!item.reportedError) {
            item.reportedError = true;
            logSourceWarning("Cannot convert a picture of the clip \"" + item.path.string() +
                             "\": " + converted.error());
        }
        return std::nullopt;
    }
    buffer->setOpaque(!ffmpeg::carriesAlpha(AVPixelFormat(picture.frame->format)));
    return Frame{std::move(buffer), onTimescale(std::max(0.0, picture.time))};
}

void MoviePlayer::endOfStream(Item& item, std::optional<std::string> error) {
    item.endOfStream = true;
    if (error && !item.reportedError) {
        item.reportedError = true;
        logSourceWarning("Decoding of the clip \"" + item.path.string() + "\" stopped: " + *error);
    }
    // Only an unknown length is estimated: a last picture at 9.967 s puts the end one thirtieth
    // later, at 10.0 s, and a file without pictures gets length 0.
    if (std::isnan(endTime_)) {
        endTime_ = item.lastPictureTime < 0 ? 0 : item.lastPictureTime + 1.0 / 30;
    }
}

void MoviePlayer::checkEvents(std::unique_lock<std::mutex>& guard) {
    if (rate_ <= 0 || holding_) return;
    const double time = timeLocked(clock_.now());
    std::function<void()> boundary;
    std::function<void()> end;
    if (boundary_ && watchedFrom_ < *boundary_ && time >= *boundary_) boundary = boundaryHandler_;
    watchedFrom_ = time;
    if (!endFired_ && std::isfinite(endTime_) && time >= endTime_) {
        endFired_ = true;
        end = endHandler_;
    }
    if (!boundary && !end) return;
    guard.unlock();
    if (boundary) mainQueue_.post(std::move(boundary));
    if (end) end();
    guard.lock();
}

void MoviePlayer::waitForWork(std::unique_lock<std::mutex>& guard, const Item& item) {
    if (rate_ <= 0 || holding_ || item.stopping) {
        wake_.wait(guard);
        return;
    }
    // Real seconds until the next event, as the clock runs at the item's speed.
    const double now = timeLocked(clock_.now());
    double next = kLongestEventWait;
    if (boundary_ && *boundary_ > now) next = std::min(next, *boundary_ - now);
    if (!endFired_ && std::isfinite(endTime_)) next = std::min(next, endTime_ - now);
    // An event 0.02 s away shortens the wait to 0.02 s; the floor of 1 ms prevents a busy loop
    // when next is close to zero.
    wake_.wait_for(guard, std::chrono::duration<double>(std::max(next, 0.001)));
}

}  // namespace qm
