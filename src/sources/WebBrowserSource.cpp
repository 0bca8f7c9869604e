/*
 * Keeps a web page open in a view of the shared page host and turns snapshots of it into frames.
 * `start` and `stop` post to the main queue, where `loadPage` reserves a view and starts the timer
 * and `teardown` undoes both. Each tick of `capture` first goes through `openView`, so a restarted
 * host gets the page again without any other trigger. Commands go through `viewClient`, which
 * yields a client only while the view is open in the current host generation. `urlString_`
 * outlives views and hosts and is what the next opening loads.
 */
#include "sources/WebBrowserSource.h"

#include <QUrl>

#include "base/SerialQueue.h"
#include "platform/web/BrowserSchemes.h"
#include "sources/PageSnapshotConversion.h"
#include "sources/SourceLog.h"

namespace qm {

namespace {

// One queue serves all sources of this kind; it is created at first use and converts snapshots one
// after another.
SerialQueue& convertQueue() {
    static SerialQueue queue("Quillmarrow.Browser.convert");
    return queue;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WebBrowserSource::WebBrowserSource(std::string id, std::string displayName, std::string urlString,
                                   std::shared_ptr<BrowserPageHost> host, MainQueue& mainQueue,
                                   const HostClock& clock)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::browser),
      urlString_(std::move(urlString)),
      host_(std::move(host)),
      mainQueue_(mainQueue),
      timer_(mainQueue, clock) {}

// The order matters: the timer and view go first, then the guarded callbacks are ended, and only
// then does the empty job wait out a running conversion. Waiting earlier would leave room for a
// new conversion to be queued behind it.
WebBrowserSource::~WebBrowserSource() {
    teardown();
    lifetime_.end();
    // A conversion that already runs finishes before this source's slot goes.
    convertQueue().sync([] {});
}

// The test is for "://" and not for a colon, so a bare host with a port gets https in front
// instead of having its host read as a scheme.
std::optional<std::string> WebBrowserSource::normalizedAddress(std::string_view text) {
    QString address = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    if (address.isEmpty()) return std::nullopt;
    if (!address.contains(QLatin1String("://"))) address.prepend(QLatin1String("https://"));
    const QUrl url(address, QUrl::StrictMode);
    // The page host loads only these; any other address is not kept either.
    if (!isBrowserPageAddress(url)) return std::nullopt;
    // The kept form is fully encoded, so an "é" in a path is stored as "%C3%A9".
    return url.toString(QUrl::FullyEncoded).toStdString();
}

tl::expected<void, SourceError> WebBrowserSource::start() {
    mainQueue_.post(lifetime_.guard([this] { loadPage(); }));
    setRunning(true);
    return {};
}

void WebBrowserSource::stop() {
    setRunning(false);
    mainQueue_.post(lifetime_.guard([this] { teardown(); }));
}

void WebBrowserSource::loadPage() {
    // Makes a repeated start harmless: no second view is reserved.
    if (pageLoaded_) return;
    // Without a free view the source stays marked as running but has no page and no timer, so
    // nothing retries until `loadPage` is called again.
    view_ = host_->reserveView();
    if (!view_) {
        logSourceWarning("Web browser \"" + displayName() +
                         "\": too many web browser sources run at once; stop one to show this "
                         "page.");
        return;
    }
    pageLoaded_ = true;
    // The result is ignored on purpose: if the host has no client yet, the first ticks of
    // `capture` try again.
    openView();
    timer_.start(1.0 / kFPS, lifetime_.guard([this] { capture(); }));
}

// Works from any state, also when no page was loaded. The view id must be handed back before
// `view_` is cleared, and the host events go first so that no click or typed address arrives for a
// released view.
void WebBrowserSource::teardown() {
    timer_.stop();
    hostEvents_.reset();
    if (view_) host_->releaseView(*view_);
    view_.reset();
    openedIn_ = 0;
    pageLoaded_ = false;
    snapshotting_ = false;
}

// Gives the client with this source's view open in it, opening the view only when the host
// generation differs from `openedIn_`. For example, a view opened in generation 3 is opened again
// once the host reports 4; within generation 4 further calls just return the client.
PageHostClient* WebBrowserSource::openView() {
    PageHostClient* client = host_->client();
    if (!client || !view_) return nullptr;
    if (openedIn_ == host_->generation()) return client;
    // A new host (the first, or one after a crash): the page opens at the remembered address.
    openedIn_ = host_->generation();
    // A snapshot asked of the earlier host must not hold back captures from the new one.
    snapshotting_ = false;
    const int view = *view_;
    // Replacing the context object also deletes the old one, which cuts the connections made with
    // it, so events are not handled twice.
    hostEvents_ = std::make_unique<QObject>();
    // The client is shared by several views, so each handler compares the sender's view id with
    // its own.
    QObject::connect(client, &PageHostClient::viewAddressEntered, hostEvents_.get(),
                     [this, view](int from, const QString& text) {
                         if (from == view) navigate(text.toStdString());
                     });
    QObject::connect(client, &PageHostClient::viewUsePageClicked, hostEvents_.get(),
                     [this, view](int from, const QString& current) {
                         if (from == view) capturePage(current);
                     });
    client->openView(view, view, qs(normalizedAddress(urlString_).value_or(std::string())));
    return client;
}

// Unlike `openView` this never opens anything. Between a host restart and the next tick it gives
// null and commands are dropped, but a remembered address still takes effect when the view opens.
PageHostClient* WebBrowserSource::viewClient() const {
    PageHostClient* client = host_->runningClient();
    return client && view_ && openedIn_ == host_->generation() ? client : nullptr;
}

void WebBrowserSource::capture() {
    if (!pageLoaded_) return;
    PageHostClient* client = openView();
    if (!client || snapshotting_) return;
    // Set before asking, so ticks that come before the answer skip instead of piling up requests.
    snapshotting_ = true;
    client->snapshotView(*view_,
                         pageSnapshotHandler(lifetime_, convertQueue(), mainQueue_, snapshotting_,
                                             [this](Frame frame) { publish(std::move(frame)); }));
}

// The address is stored before the page is told to load, so it is kept even with no view open. The
// callback runs for every accepted address, also one equal to the current.
void WebBrowserSource::navigate(std::string_view text) {
    const auto address = normalizedAddress(text);
    if (!address) return;
    rememberAddress(*address);
    if (PageHostClient* client = viewClient()) client->loadInView(*view_, qs(*address));
    if (onURLChange_) onURLChange_(urlString_);
}

void WebBrowserSource::capturePage(const QString& current) {
    // An empty page ("about:blank") and anything the page host would refuse are not kept.
    if (!isBrowserPageAddress(QUrl(current, QUrl::StrictMode))) return;
    // Stored as the host reported it, without `normalizedAddress`; the page is already showing, so
    // nothing is loaded.
    rememberAddress(current.toStdString());
    if (onURLChange_) onURLChange_(urlString_);
    PageHostClient* client = viewClient();
    if (!client) return;
    client->setViewCaptureTitle(*view_, QString::fromUtf8(kSavedTitle));
    const int view = *view_;
    const std::uint64_t generation = openedIn_;
    // The view id and generation are copied now and compared after 1.2 s: by then the view may be
    // released or reopened in a new host, whose button must not be touched.
    mainQueue_.postAfter(kSavedTitleSeconds, lifetime_.guard([this, view, generation] {
        if (view_ != view || openedIn_ != generation) return;
        if (PageHostClient* client = viewClient())
            client->setViewCaptureTitle(view, QString::fromUtf8(kUsePageTitle));
    }));
}

// Updates the stored address and the address text of the open view together, without loading or
// notifying; the callers do that.
void WebBrowserSource::rememberAddress(const std::string& address) {
    urlString_ = address;
    if (PageHostClient* client = viewClient()) client->setViewAddressText(*view_, qs(address));
}

void WebBrowserSource::showInteractive() {
    if (PageHostClient* client = viewClient()) client->showViewInteractive(*view_);
}

void WebBrowserSource::reloadView() {
    if (PageHostClient* client = viewClient()) client->reloadView(*view_);
}

void WebBrowserSource::goBackInView() {
    if (PageHostClient* client = viewClient()) client->goBackInView(*view_);
}

void WebBrowserSource::goForwardInView() {
    if (PageHostClient* client = viewClient()) client->goForwardInView(*view_);
}

}  // namespace qm
