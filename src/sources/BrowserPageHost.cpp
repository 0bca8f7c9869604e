/*
 * Hands out view numbers and keeps a single page host client for them, started on demand. A
 * request for the client returns the running one or starts another once the spacing allows; when a
 * host ends, its handler empties the pointer so that a later request can replace it.
 */
#include "sources/BrowserPageHost.h"

#include "platform/web/PageHostLimits.h"
#include "sources/SourceLog.h"

namespace qm {

BrowserPageHost::BrowserPageHost(std::filesystem::path profileFolder, MainQueue& mainQueue,
                                 const HostClock& clock)
    : profileFolder_(std::move(profileFolder)), mainQueue_(mainQueue), clock_(clock) {}

BrowserPageHost::~BrowserPageHost() {
    if (!client_) return;
    // Cut first, so that a deliberate quit does not run the ended handler, which would log a
    // failure and release the client.
    QObject::disconnect(client_.get(), nullptr, nullptr, nullptr);
    client_->quit(kQuitWaitMs);
}

std::optional<int> BrowserPageHost::reserveView() {
    for (int view = 0; view < kBrowserSlots; ++view) {
        // Takes the lowest free number: with 0 and 2 reserved, inserting 0 fails and 1 is
        // returned.
        if (views_.insert(view).second) return view;
    }
    return std::nullopt;
}

void BrowserPageHost::releaseView(int view) {
    // Erasing a number that is not reserved yields 0, so a repeated release closes nothing.
    if (views_.erase(view) && client_) client_->closeView(view);
}

PageHostClient* BrowserPageHost::runningClient() const {
    return client_ && client_->isRunning() ? client_.get() : nullptr;
}

PageHostClient* BrowserPageHost::client() {
    if (client_) return client_->isRunning() ? client_.get() : nullptr;
    const double now = clock_.now();
    if (now - startedAt_ < kRestartSpacing) return nullptr;
    // Recorded before the attempt, so a failed start counts too: after one at 10.0 s, requests get
    // null until 12.0 s.
    startedAt_ = now;
    PageHostClient::Page page;
    page.browserProfile = QString::fromStdString(profileFolder_.string());
    auto client = std::make_unique<PageHostClient>(std::move(page));
    if (!client->start()) {
        logSourceWarning("Web browser: " + client->failure().toStdString());
        return nullptr;
    }
    QObject::connect(client.get(), &PageHostClient::ended, [this](const QString& reason) {
        logSourceWarning("Web browser: " + reason.toStdString() +
                         "; browser sources keep their last frames and a new page host starts.");
        // Not deleted inside its own signal.
        mainQueue_.post([client = client_.release()] { delete client; });
    });
    client_ = std::move(client);
    ++generation_;
    return client_.get();
}

}  // namespace qm
