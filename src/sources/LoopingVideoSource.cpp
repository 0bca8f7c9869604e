#include "sources/LoopingVideoSource.h"

#include <cmath>
#include <limits>

namespace qm {

namespace {

constexpr double kNoEnd = std::numeric_limits<double>::quiet_NaN();

}  // namespace

LoopingVideoSource::LoopingVideoSource(std::string id, std::string displayName,
                                       std::filesystem::path fileURL, const HostClock& clock,
                                       MainQueue& mainQueue)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::clip),
      fileURL_(std::move(fileURL)),
      clock_(clock),
      trimEnd_(kNoEnd),
      player_(clock, mainQueue),
      pump_(mainQueue, clock) {}

LoopingVideoSource::~LoopingVideoSource() {
    pump_.stop();
    // The decode thread may be inside the item-end loop; it has left it once close returns.
    player_.close();
}

std::optional<double> LoopingVideoSource::trimEnd() const {
    const double end = trimEnd_.load();
    return std::isnan(end) ? std::nullopt : std::optional(end);
}

tl::expected<void, SourceError> LoopingVideoSource::start() {
    if (isRunning()) return {};
    player_.replaceItem(fileURL_);
    player_.setItemEndHandler(lifetime_.guard([this] { loopFromItemEnd(); }));
    player_.play();
    installBoundaryObserver();
    if (trimStart() > 0) player_.seek(trimStart());
    startPump();
    setRunning(true);
    return {};
}

void LoopingVideoSource::stop() {
    if (!isRunning()) return;
    pump_.stop();
    player_.setItemEndHandler(nullptr);
    player_.setBoundary(std::nullopt, nullptr);
    player_.pause();
    setRunning(false);
}

void LoopingVideoSource::setTrim(double start, std::optional<double> end) {
    // A value that is not a finite number (a damaged record, a computed NaN) sets no point.
    double in = std::isfinite(start) && start >= 0 ? start : 0.0;
    std::optional<double> out = end && std::isfinite(*end)
                                    ? std::optional(std::max(*end, in + kMinimumRange))
                                    : std::nullopt;
    // Once the length is known no point lies past the end: an in point at or past it moves to
    // the last stretch of the file.
    if (const double length = player_.duration(); std::isfinite(length) && length > 0) {
        if (in >= length) in = std::max(0.0, length - kMinimumRange);
        if (out) out = std::min(*out, length);
    }
    trimStart_.store(in);
    trimEnd_.store(out.value_or(kNoEnd));
    installBoundaryObserver();
    double now = player_.currentTime();
    if (!std::isfinite(now) || now < 0) now = 0;
    if (now < in || (out && now > *out)) player_.seek(in);
    if (onTrimChanged_) onTrimChanged_(in, out);
}

void LoopingVideoSource::park() {
    if (!isRunning() || !pump_.isActive()) return;
    pump_.stop();
    player_.pause();
}

void LoopingVideoSource::unpark() {
    if (!isRunning() || pump_.isActive()) return;
    player_.play();
    startPump();
}

void LoopingVideoSource::startPump() {
    pump_.start(kPumpInterval, [this, alive = lifetime_.token()] {
        pumpQueue_.async(alive.guard([this] { pumpFrame(); }));
    });
}

void LoopingVideoSource::pumpFrame() {
    // A tick queued before a park or stop publishes nothing.
    if (!pump_.isActive()) return;
    const double itemTime = player_.itemTime(clock_.now());
    if (auto frame = player_.copyNewFrame(itemTime)) publish(std::move(*frame));
}

void LoopingVideoSource::installBoundaryObserver() {
    player_.setBoundary(std::nullopt, nullptr);
    const auto end = trimEnd();
    if (!end || trimStart() >= *end || !player_.hasItem()) return;
    player_.setBoundary(*end, lifetime_.guard([this] { loopFromTrimEnd(); }));
}

void LoopingVideoSource::loopFromTrimEnd() {
    const double rate = player_.rate();
    player_.seek(trimStart());
    if (rate > 0) player_.play();
}

void LoopingVideoSource::loopFromItemEnd() {
    player_.seek(trimStart());
    player_.play();
}

}  // namespace qm
