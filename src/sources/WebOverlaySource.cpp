/*
 * Runs one overlay page in its own host process, pulls snapshots from it as frames and replaces
 * the host when it fails. `loadPage` starts the host and two timers: `capture` asks for snapshots
 * and watches for missing answers, `checkMemory` watches the size. Failures found here go through
 * `endHost`, while a host that ends by itself reports through its `ended` signal; either way
 * `host_` becomes null and a later `capture` tick starts a new one. `pageLoaded_` says the page is
 * wanted, so it stays true across such restarts and only `teardown` clears it.
 */
#include "sources/WebOverlaySource.h"

#include <cmath>
#include <cstdio>

#include "base/SerialQueue.h"
#include "platform/web/PageChannel.h"
#include "platform/web/ProcessMemory.h"
#include "sources/OverlayConfigScript.h"
#include "sources/OverlayStore.h"
#include "sources/PageSnapshotConversion.h"
#include "sources/SourceLog.h"

namespace qm {

namespace {

// Shared by all overlays, so their conversions take turns on one queue.
SerialQueue& convertQueue() {
    static SerialQueue queue("Quillmarrow.WebOverlay.convert");
    return queue;
}

// Answers true when the page defines its own replay function and false otherwise, which lets
// `replay` choose between the function and a reload.
constexpr char kReplayScript[] =
    "(function(){ if (window.quillmarrowReplay) { window.quillmarrowReplay(); return true; } "
    "return false; })()";

}  // namespace

// `schema_` is read from `htmlURL_`, so that member must stay declared before it.
WebOverlaySource::WebOverlaySource(std::string id, std::string displayName,
                                   std::filesystem::path htmlURL,
                                   const std::map<std::string, std::string>& saved,
                                   MainQueue& mainQueue, const HostClock& clock)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::overlay),
      htmlURL_(std::move(htmlURL)),
      mainQueue_(mainQueue),
      clock_(clock),
      schema_(OverlayStore::params(htmlURL_)),
      timer_(mainQueue, clock),
      memoryTimer_(mainQueue, clock) {
    // Defaults go in first and saved values overwrite them. A saved key that the schema does not
    // name is kept in `config_` too.
    for (const auto& param : schema_) config_[param.key] = param.defaultValue;
    for (const auto& [key, value] : saved) config_[key] = value;
}

// The timers stop before the guards end, and the wait comes last, so no new conversion can be
// queued after it.
WebOverlaySource::~WebOverlaySource() {
    timer_.stop();
    memoryTimer_.stop();
    lifetime_.end();
    // A conversion that already runs finishes before this source's slot goes.
    convertQueue().sync([] {});
}

tl::expected<void, SourceError> WebOverlaySource::start() {
    mainQueue_.post(lifetime_.guard([this] { loadPage(); }));
    setRunning(true);
    return {};
}

void WebOverlaySource::stop() {
    setRunning(false);
    mainQueue_.post(lifetime_.guard([this] { teardown(); }));
}

void WebOverlaySource::loadPage() {
    if (pageLoaded_) return;
    pageLoaded_ = true;
    startHost();
    restartTimer();
    memoryTimer_.start(kMemoryCheckInterval, lifetime_.guard([this] { checkMemory(); }));
}

// Only a running source gets its page back; one stopped while parked stays without a host.
void WebOverlaySource::unpark() {
    if (isRunning() && !pageLoaded_) loadPage();
}

// `pageLoaded_` is cleared along with the host; otherwise `capture` would take the missing host
// for a crash and start another.
void WebOverlaySource::teardown() {
    timer_.stop();
    memoryTimer_.stop();
    pageLoaded_ = false;
    dropHost();
}

// The interval is fixed when the timer starts: about 67 ms at 15 a second, 500 ms when idle.
// `setActive` and `setLiveFPS` only store their values, so a changed rate needs this call.
void WebOverlaySource::restartTimer() {
    timer_.start(active_ ? 1.0 / liveFPS_ : kIdleInterval, lifetime_.guard([this] { capture(); }));
}

bool WebOverlaySource::startHost() {
    // Noted before the attempt, so a failed start also counts towards the restart spacing and is
    // not repeated at every tick.
    hostStartedAt_ = clock_.now();
    PageHostClient::Page page{QString::fromStdString(htmlURL_.parent_path().string()),
                              QString::fromStdString(htmlURL_.filename().string()),
                              pageSize_.toSize(),
                              {}};
    // Held locally until it has started; on failure it is destroyed here and `host_` stays null,
    // which is what makes `capture` try again.
    auto host = std::make_unique<PageHostClient>(std::move(page));
    if (!host->start()) {
        logSourceWarning("Web overlay \"" + displayName() + "\": " + host->failure().toStdString());
        return false;
    }
    // The parameters are pushed after every load, whatever the signal's flag says, because a
    // freshly loaded page knows none of the edited values.
    QObject::connect(host.get(), &PageHostClient::loaded,
                     lifetime_.guard([this](bool) { pushConfig(); }));
    QObject::connect(
        host.get(), &PageHostClient::ended, lifetime_.guard([this](const QString& reason) {
            logSourceWarning("Web overlay \"" + displayName() + "\": " + reason.toStdString() +
                             "; it keeps its last frame and starts a new page host.");
            // Not deleted inside its own signal.
            mainQueue_.post([host = host_.release()] { delete host; });
        }));
    host_ = std::move(host);
    return true;
}

void WebOverlaySource::dropHost() {
    if (!host_) return;
    // Disconnected before it is destroyed, so that ending the host on purpose cannot run the
    // `ended` handler, which would release the same pointer.
    QObject::disconnect(host_.get(), nullptr, nullptr, nullptr);
    host_.reset();
    // Answers from the dropped host are no longer awaited; left set, these flags would block the
    // next host's snapshots and soon count as a timeout.
    snapshotting_ = false;
    probing_ = false;
}

void WebOverlaySource::capture() {
    if (!host_) {
        // A host started at 10.0 that ends by itself at 10.5 is replaced at the first tick from
        // 12.0 on.
        if (pageLoaded_ && clock_.now() - hostStartedAt_ >= kRestartSpacing) startHost();
        return;
    }
    // This can drop the host, hence the second null test below.
    checkHost();
    if (!host_ || !host_->isRunning() || snapshotting_) return;
    snapshotting_ = true;
    snapshotAskedAt_ = clock_.now();
    host_->snapshot(!active_,
                    pageSnapshotHandler(lifetime_, convertQueue(), mainQueue_, snapshotting_,
                                        [this](Frame frame) { publish(std::move(frame)); }));
}

// Runs at each tick with a host and times two requests separately, the snapshot and the probe
// script. A request made at 10.0 is still accepted as pending at exactly 15.0; the first tick
// after that ends the host.
void WebOverlaySource::checkHost() {
    const double now = clock_.now();
    if ((snapshotting_ && now - snapshotAskedAt_ > kAnswerTimeout) ||
        (probing_ && now - probeAskedAt_ > kAnswerTimeout)) {
        return endHost("the page stopped answering");
    }
    // A page spinning in a script still gets snapshots of its last picture; a script shows it.
    if (!probing_) {
        probing_ = true;
        probeAskedAt_ = now;
        // The value does not matter, only that an answer arrives.
        host_->runJavaScript(QStringLiteral("0"),
                             lifetime_.guard([this](QJsonValue) { probing_ = false; }));
    }
}

void WebOverlaySource::checkMemory() {
    // A page can allocate fast; the check runs often enough that it cannot grow far past the cap.
    if (host_ && processTreeResidentBytes(host_->processId()) > memoryCap_) {
        endHost("the page passed its memory limit");
    }
}

void WebOverlaySource::endHost(const char* why) {
    logSourceWarning("Web overlay \"" + displayName() + "\": " + why +
                     "; its page host is ended and started again.");
    dropHost();
    // Moving the start time back by the spacing makes the test in `capture` pass at once, so a
    // host ended here does not wait out the 2 s.
    hostStartedAt_ = clock_.now() - kRestartSpacing;  // a new host at the next tick
}

// Sides are rounded and kept at 64 or more. Changes of at most 1 on both sides are ignored: from
// 1920 x 1080, a width of 1921 does nothing and 1922 resizes. The comparison is with the last
// applied size, so small steps still add up. Without a host the size is kept for the next start.
void WebOverlaySource::resizePage(double width, double height) {
    const double w = std::max(64.0, std::round(width));
    const double h = std::max(64.0, std::round(height));
    if (std::fabs(w - pageSize_.width()) <= 1 && std::fabs(h - pageSize_.height()) <= 1) return;
    pageSize_ = QSizeF(w, h);
    if (host_) host_->resize(pageSize_.toSize());
}

void WebOverlaySource::pushConfig() {
    if (!host_ || schema_.empty()) return;
    const std::string script = overlayConfigScript(schema_, config_);
    // A refusal while the host still runs is taken to mean the script is too large, and only that
    // is logged; with a stopped host the values follow at the next load.
    if (host_->runJavaScript(QString::fromStdString(script), {}) || !host_->isRunning()) return;
    char size[32];
    std::snprintf(size, sizeof size, "%.1f MiB", double(script.size()) / double(1 << 20));
    logSourceWarning("Web overlay \"" + displayName() + "\": its parameter values (" + size +
                     ") are larger than a page takes at once (" +
                     std::to_string(PageChannel::kMaxMessageBytes >> 20) +
                     " MiB); the page keeps its earlier values.");
}

void WebOverlaySource::replay() {
    if (!host_) return;
    host_->runJavaScript(QString::fromLatin1(kReplayScript),
                         lifetime_.guard([this](QJsonValue result) {
                             // Anything but a plain true reloads the page. The answer comes later,
                             // so `host_` is tested again.
                             if (host_ && !(result.isBool() && result.toBool())) host_->reload();
                         }));
}

}  // namespace qm
