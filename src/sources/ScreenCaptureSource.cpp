/*
 * Keeps one capture stream for a target and replaces it when it ends by itself or a restart is
 * asked for. Pictures go from the stream's output straight to `publish`, while its end goes
 * through `streamStopped` to a delayed `restart`, which looks the target up again and calls
 * `startStream`. A generation number ties each output to its stream, so late reports from one
 * already taken out are dropped. `stopped_` tells a wanted stop from a failure.
 */
#include "sources/ScreenCaptureSource.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sources/PixelBufferRecycler.h"
#include "sources/SourceLog.h"

namespace qm {
namespace {

constexpr double kRestartDelay = 3.0;

// A function-local static, built on first use and shared by all sources.
std::set<std::uint32_t>& excludedWindowSet() {
    static std::set<std::uint32_t> windowIDs;
    return windowIDs;
}

}  // namespace

// Receives one stream's pictures on the sample queue and its end from any thread. Each start
// makes a new one, so it knows which stream it belongs to.
class ScreenCaptureSource::StreamOutput final : public CaptureStreamOutput {
  public:
    StreamOutput(ScreenCaptureSource& source, std::uint64_t generation)
        : source_(source), generation_(generation) {}

    // Hands the stream a view of `pending_`, which holds the picture until `didOutputFrame`
    // collects it.
    BgraImageView frameTarget(int width, int height) override {
        pending_ = pictures_.take(width, height);
        return {pending_->data(), pending_->bytesPerRow(), width, height};
    }
    void didOutputFrame(CaptureFrameStatus status, double presentationTime) override {
        // Taken out whatever the status, so an incomplete picture is released on return and the
        // recycler can hand it out again.
        auto picture = std::move(pending_);
        // Idle, blank and other incomplete frames leave the last complete one in place.
        if (status != CaptureFrameStatus::complete || !picture) return;
        picture->setOpaque(true);  // screens and windows are captured without alpha
        source_.publish(Frame{std::move(picture), presentationTime});
    }
    void didStopWithError(const CaptureError& error) override {
        source_.streamStopped(generation_, error);
    }

  private:
    ScreenCaptureSource& source_;  // outlives every stream: streams stop before it goes
    const std::uint64_t generation_;
    PixelBufferRecycler pictures_;  // sample queue only
    PixelBufferRef pending_;        // sample queue only
};

ScreenCaptureSource::ScreenCaptureSource(Target target, ScreenCaptureBackend& backend,
                                         MainQueue& mainQueue)
    : BaseSource(sourceIdentifier(target), sourceDisplayName(target), sourceKind(target)),
      target_(std::move(target)),
      backend_(backend),
      mainQueue_(mainQueue) {}

ScreenCaptureSource::~ScreenCaptureSource() {
    // A stream still held is stopped on the calling thread, before the members its output uses go
    // away.
    if (stream_) (void)stream_->stopCapture();
}

const std::set<std::uint32_t>& ScreenCaptureSource::excludedWindowIDs() {
    return excludedWindowSet();
}

void ScreenCaptureSource::setExcludedWindowIDs(std::set<std::uint32_t> windowIDs) {
    excludedWindowSet() = std::move(windowIDs);
}

StreamConfiguration ScreenCaptureSource::makeConfiguration() const {
    std::lock_guard guard(lock_);
    return configurationFor(nativeWidth_, nativeHeight_);
}

// Fits the native size into the quality's largest size, keeping the proportions and never
// enlarging. With a limit of 1920 × 1080, a 2560 × 1440 display gets the scale 0.75 and so 1920 ×
// 1080, while an 800 × 600 window keeps its size. It takes no lock itself, so callers that hold
// `lock_` can use it.
StreamConfiguration ScreenCaptureSource::configurationFor(int nativeWidth, int nativeHeight) const {
    // At least 1, so that an empty size does not divide by zero.
    const double w = std::max(nativeWidth, 1), h = std::max(nativeHeight, 1);
    const auto limit = largestSize(quality_);
    const double scale = std::min({1.0, limit.width / w, limit.height / h});
    StreamConfiguration configuration;
    // Fractions are cut off and each side is at least 2 pixels: a native size of 0 × 0 asks for 2
    // × 2.
    configuration.width = std::max(2, int(std::trunc(scale * nativeWidth)));
    configuration.height = std::max(2, int(std::trunc(scale * nativeHeight)));
    configuration.minimumFrameInterval = 1.0 / 60;
    configuration.queueDepth = 5;
    configuration.showsCursor = true;
    return configuration;
}

void ScreenCaptureSource::applyConfiguration() {
    std::lock_guard guard(lock_);
    if (stream_) (void)stream_->updateConfiguration(configurationFor(nativeWidth_, nativeHeight_));
}

std::vector<CaptureWindow> ScreenCaptureSource::excludedWindows() {
    const auto& ids = excludedWindowIDs();
    if (ids.empty()) return {};
    // Windows the window manager does not list (the override-redirect presenter overlay) are
    // left out by their number alone.
    std::vector<CaptureWindow> excluded;
    // Begins with every number; those found in the listing are crossed off and passed on with
    // their full description. If the listing fails, all of them stay here and go by number.
    std::set<std::uint32_t> unlisted = ids;
    if (auto content = backend_.shareableContent(true)) {
        for (const auto& window : content->windows) {
            if (unlisted.erase(window.windowID)) excluded.push_back(window);
        }
    }
    for (const auto id : unlisted) {
        CaptureWindow window;
        window.windowID = id;
        excluded.push_back(window);
    }
    return excluded;
}

tl::expected<void, SourceError> ScreenCaptureSource::start() {
    stopped_ = false;
    return startStream();
}

// Picks the filter and native size by the kind of target, starts the capture with `lock_`
// released, and takes the lock again to store the stream.
tl::expected<void, SourceError> ScreenCaptureSource::startStream() {
    if (isRunning()) return {};
    Target target;
    {
        std::lock_guard guard(lock_);
        target = target_;
    }
    ContentFilter filter;
    int width = 0, height = 0;
    if (const auto* display = std::get_if<DisplayCaptureTarget>(&target)) {
        filter = ContentFilter::displayExcluding(display->display, excludedWindows());
        width = display->display.width;
        height = display->display.height;
    } else if (const auto* window = std::get_if<WindowCaptureTarget>(&target)) {
        filter = ContentFilter::desktopIndependentWindow(window->window);
        width = int(std::trunc(window->window.width));
        height = int(std::trunc(window->window.height));
    } else {
        const auto& application = std::get<ApplicationCaptureTarget>(target);
        filter =
            ContentFilter::applicationOnDisplay(application.onDisplay, application.application);
        // An application is captured at the size of its display, not of its windows.
        width = application.onDisplay.width;
        height = application.onDisplay.height;
    }
    {
        std::lock_guard guard(lock_);
        nativeWidth_ = width;
        nativeHeight_ = height;
    }
    // Numbered before the capture starts, so an error reported while it is starting already
    // carries the current generation.
    const std::uint64_t generation = ++streamGeneration_;
    auto stream = backend_.startCapture(filter, configurationFor(width, height),
                                        std::make_shared<StreamOutput>(*this, generation), queue_);
    // Nothing is stored on failure and the source stays stopped; `restart` schedules another try,
    // while `start` only reports the error.
    if (!stream) return tl::unexpected(SourceError{stream.error().localizedDescription});
    std::shared_ptr<CaptureStream> extra;
    {
        std::lock_guard guard(lock_);
        // A start and a restart that raced: the first stream stays, the other is stopped.
        if (stream_)
            extra = std::move(*stream);
        else
            stream_ = std::move(*stream);
        setRunning(true);
    }
    if (extra) queue_.async([extra] { (void)extra->stopCapture(); });
    return {};
}

void ScreenCaptureSource::stop() {
    // Set before the running check, so a restart already waiting is called off even when no stream
    // runs.
    stopped_ = true;
    std::shared_ptr<CaptureStream> taken;
    {
        std::lock_guard guard(lock_);
        if (!isRunning()) return;
        ++streamGeneration_;
        setRunning(false);
        taken = std::move(stream_);
    }
    // Stopping waits for the picture in flight, which is read on the queue: stop there.
    if (taken) queue_.async([taken] { (void)taken->stopCapture(); });
}

void ScreenCaptureSource::streamStopped(std::uint64_t streamGeneration, const CaptureError& error) {
    // Once a stop has raised the number from 4 to 5, a late error from stream 4 ends here.
    if (streamGeneration != streamGeneration_) return;
    logSourceWarning("ScreenCaptureSource '" + id() + "' stopped: " + error.localizedDescription +
                     " — scheduling restart");
    scheduleRestart();
}

void ScreenCaptureSource::scheduleRestart() {
    // Several failures within the delay lead to one restart: the first sets the flag and the
    // others return.
    if (restartPending_.exchange(true)) return;
    mainQueue_.postAfter(kRestartDelay, lifetime_.guard([this] {
        // Checked when the delay is over, not when it begins, since the source may be stopped in
        // between.
        if (stopped_) {
            restartPending_ = false;
            return;
        }
        restart();
    }));
}

// Takes the old stream out under the lock and stops it with the lock released, then refreshes the
// target and starts again.
void ScreenCaptureSource::restart() {
    if (restarting_.exchange(true)) return;
    // Cleared before the attempt, otherwise `scheduleRestart` below would take its retry for one
    // already waiting and return.
    restartPending_ = false;
    stopped_ = false;
    std::unique_ptr<CaptureStream> stream;
    Target current;
    {
        std::lock_guard guard(lock_);
        ++streamGeneration_;
        stream = std::move(stream_);
        // `startStream` does nothing for a running source, so the flag has to go down first.
        setRunning(false);
        current = target_;
    }
    if (stream) (void)stream->stopCapture();
    // A target that is not found keeps its old description, and the start is tried with that.
    if (auto fresh = refreshedTarget(current)) {
        std::lock_guard guard(lock_);
        target_ = std::move(*fresh);
    }
    if (auto started = startStream(); !started) {
        logSourceWarning("ScreenCaptureSource '" + id() + "' restart failed (" +
                         started.error().message + ") — retrying");
        scheduleRestart();
    } else if (stopped_) {
        stop();  // parked or stopped while restarting
    }
    restarting_ = false;
}

// Finds the same display or window by number, or the same application by bundle identifier, and
// returns it as listed now, with its present size. Gives nothing when the listing fails or the
// target is gone.
std::optional<ScreenCaptureSource::Target> ScreenCaptureSource::refreshedTarget(
    const Target& current) {
    auto content = backend_.shareableContent(false);
    if (!content) return std::nullopt;
    if (const auto* display = std::get_if<DisplayCaptureTarget>(&current)) {
        for (const auto& candidate : content->displays) {
            if (candidate.displayID == display->display.displayID) {
                return DisplayCaptureTarget{candidate};
            }
        }
    } else if (const auto* window = std::get_if<WindowCaptureTarget>(&current)) {
        for (const auto& candidate : content->windows) {
            if (candidate.windowID == window->window.windowID) {
                return WindowCaptureTarget{candidate};
            }
        }
    } else {
        const auto& application = std::get<ApplicationCaptureTarget>(current);
        const auto running = std::find_if(
            content->applications.begin(), content->applications.end(), [&](const auto& a) {
                return a.bundleIdentifier == application.application.bundleIdentifier;
            });
        if (running == content->applications.end() || content->displays.empty()) {
            return std::nullopt;
        }
        const auto sameDisplay = std::find_if(
            content->displays.begin(), content->displays.end(),
            [&](const auto& d) { return d.displayID == application.onDisplay.displayID; });
        // An application outlasts its display: one recorded on display 3 moves to display 1 when
        // only 1 and 2 are listed, in that order.
        return ApplicationCaptureTarget{*running, sameDisplay != content->displays.end()
                                                      ? *sameDisplay
                                                      : content->displays.front()};
    }
    return std::nullopt;
}

// Swaps the filter without stopping the stream; if the display is not found, the old filter stays.
void ScreenCaptureSource::refreshExclusions() {
    Target current;
    {
        std::lock_guard guard(lock_);
        if (!stream_ || !std::holds_alternative<DisplayCaptureTarget>(target_)) return;
        current = target_;
    }
    auto fresh = refreshedTarget(current);
    if (!fresh) return;
    const auto filter = ContentFilter::displayExcluding(
        std::get<DisplayCaptureTarget>(*fresh).display, excludedWindows());
    std::lock_guard guard(lock_);
    // The lock was released during the lookup, so the stream may have been taken out since the
    // first check.
    if (stream_) (void)stream_->updateContentFilter(filter);
}

void ScreenCaptureSource::park() {
    if (isRunning()) stop();
}

void ScreenCaptureSource::unpark() {
    // Uses `restart` rather than `start`, because the target may have changed while off air and
    // needs a new lookup.
    if (!isRunning()) restart();
}

}  // namespace qm
