#include "sources/ScreenCaptureSource.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sources/PixelBufferRecycler.h"
#include "sources/SourceLog.h"

namespace qm {
namespace {

constexpr double kRestartDelay = 3.0;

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

    BgraImageView frameTarget(int width, int height) override {
        pending_ = pictures_.take(width, height);
        return {pending_->data(), pending_->bytesPerRow(), width, height};
    }
    void didOutputFrame(CaptureFrameStatus status, double presentationTime) override {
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
    if (stream_) stream_->stopCapture();
}

const std::set<std::uint32_t>& ScreenCaptureSource::excludedWindowIDs() {
    return excludedWindowSet();
}

void ScreenCaptureSource::setExcludedWindowIDs(std::set<std::uint32_t> windowIDs) {
    excludedWindowSet() = std::move(windowIDs);
}

StreamConfiguration ScreenCaptureSource::makeConfiguration() const {
    const double w = std::max(nativeWidth_, 1), h = std::max(nativeHeight_, 1);
    const auto limit = largestSize(quality_);
    const double scale = std::min({1.0, limit.width / w, limit.height / h});
    StreamConfiguration configuration;
    configuration.width = std::max(2, int(std::trunc(scale * nativeWidth_)));
    configuration.height = std::max(2, int(std::trunc(scale * nativeHeight_)));
    configuration.minimumFrameInterval = 1.0 / 60;
    configuration.queueDepth = 5;
    configuration.showsCursor = true;
    return configuration;
}

void ScreenCaptureSource::applyConfiguration() {
    if (stream_) (void)stream_->updateConfiguration(makeConfiguration());
}

std::vector<CaptureWindow> ScreenCaptureSource::excludedWindows() {
    const auto& ids = excludedWindowIDs();
    if (ids.empty()) return {};
    // Windows the window manager does not list (the override-redirect presenter overlay) are
    // left out by their number alone.
    std::vector<CaptureWindow> excluded;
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
    if (isRunning()) return {};
    stopped_ = false;
    ContentFilter filter;
    if (const auto* display = std::get_if<DisplayCaptureTarget>(&target_)) {
        filter = ContentFilter::displayExcluding(display->display, excludedWindows());
        nativeWidth_ = display->display.width;
        nativeHeight_ = display->display.height;
    } else if (const auto* window = std::get_if<WindowCaptureTarget>(&target_)) {
        filter = ContentFilter::desktopIndependentWindow(window->window);
        nativeWidth_ = int(std::trunc(window->window.width));
        nativeHeight_ = int(std::trunc(window->window.height));
    } else {
        const auto& application = std::get<ApplicationCaptureTarget>(target_);
        filter =
            ContentFilter::applicationOnDisplay(application.onDisplay, application.application);
        nativeWidth_ = application.onDisplay.width;
        nativeHeight_ = application.onDisplay.height;
    }
    const std::uint64_t generation = ++streamGeneration_;
    outputHandler_ = std::make_shared<StreamOutput>(*this, generation);
    auto stream = backend_.startCapture(filter, makeConfiguration(), outputHandler_, queue_);
    if (!stream) return tl::unexpected(SourceError{stream.error().localizedDescription});
    stream_ = std::move(*stream);
    setRunning(true);
    return {};
}

void ScreenCaptureSource::stop() {
    stopped_ = true;
    if (!isRunning()) return;
    ++streamGeneration_;
    setRunning(false);
    if (auto taken = std::shared_ptr<CaptureStream>(std::move(stream_))) {
        // Stopping waits for the picture in flight, which is read on the queue: stop there.
        queue_.async([taken] { (void)taken->stopCapture(); });
    }
}

void ScreenCaptureSource::streamStopped(std::uint64_t streamGeneration, const CaptureError& error) {
    if (streamGeneration != streamGeneration_) return;
    logSourceWarning("ScreenCaptureSource '" + id() + "' stopped: " + error.localizedDescription +
                     " — scheduling restart");
    scheduleRestart();
}

void ScreenCaptureSource::scheduleRestart() {
    if (restartPending_.exchange(true)) return;
    mainQueue_.postAfter(kRestartDelay, lifetime_.guard([this] {
        if (stopped_) {
            restartPending_ = false;
            return;
        }
        restart();
    }));
}

void ScreenCaptureSource::restart() {
    if (restarting_) return;
    restarting_ = true;
    restartPending_ = false;
    stopped_ = false;
    ++streamGeneration_;
    auto stream = std::move(stream_);
    setRunning(false);
    if (stream) (void)stream->stopCapture();
    if (auto fresh = refreshedTarget()) target_ = std::move(*fresh);
    if (auto started = start(); !started) {
        logSourceWarning("ScreenCaptureSource '" + id() + "' restart failed (" +
                         started.error().message + ") — retrying");
        scheduleRestart();
    }
    restarting_ = false;
}

std::optional<ScreenCaptureSource::Target> ScreenCaptureSource::refreshedTarget() {
    auto content = backend_.shareableContent(false);
    if (!content) return std::nullopt;
    if (const auto* display = std::get_if<DisplayCaptureTarget>(&target_)) {
        for (const auto& candidate : content->displays) {
            if (candidate.displayID == display->display.displayID) {
                return DisplayCaptureTarget{candidate};
            }
        }
    } else if (const auto* window = std::get_if<WindowCaptureTarget>(&target_)) {
        for (const auto& candidate : content->windows) {
            if (candidate.windowID == window->window.windowID) {
                return WindowCaptureTarget{candidate};
            }
        }
    } else {
        const auto& application = std::get<ApplicationCaptureTarget>(target_);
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
        return ApplicationCaptureTarget{*running, sameDisplay != content->displays.end()
                                                      ? *sameDisplay
                                                      : content->displays.front()};
    }
    return std::nullopt;
}

void ScreenCaptureSource::refreshExclusions() {
    if (!stream_ || !std::holds_alternative<DisplayCaptureTarget>(target_)) return;
    auto fresh = refreshedTarget();
    if (!fresh) return;
    const auto& display = std::get<DisplayCaptureTarget>(*fresh).display;
    (void)stream_->updateContentFilter(ContentFilter::displayExcluding(display, excludedWindows()));
}

void ScreenCaptureSource::park() {
    if (isRunning()) stop();
}

void ScreenCaptureSource::unpark() {
    if (!isRunning()) restart();
}

}  // namespace qm
