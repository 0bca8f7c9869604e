#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/HostClock.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/MainQueueTimer.h"
#include "platform/web/PageHostClient.h"
#include "scene/BaseSource.h"
#include "sources/BrowserPageHost.h"

namespace qm {

// Any web page, by its address, as a live source. The page renders in a window "Browser" of the
// shared browser page host, never shown on screen while the source captures; made interactive it
// is an ordinary browser window where the operator logs in and browses, and "Use this page"
// remembers the page shown as the source's address. A snapshot timer on the main queue asks for
// one snapshot at a time, 15 a second, and the shared queue "Quillmarrow.Browser.convert" turns
// each into the latest frame. Main thread only, except the conversion.
class WebBrowserSource final : public BaseSource {
  public:
    static constexpr double kFPS = 15;
    static constexpr double kSavedTitleSeconds = 1.2;
    static constexpr char kUsePageTitle[] = "Use this page";
    static constexpr char kSavedTitle[] = "Saved ✓";

    WebBrowserSource(std::string id, std::string displayName, std::string urlString,
                     std::shared_ptr<BrowserPageHost> host, MainQueue& mainQueue,
                     const HostClock& clock);
    ~WebBrowserSource() override;

    // Typed text as an address: trimmed, "https://" in front when it names no scheme; nothing
    // for blank text, text that does not parse, or anything but an http or https page with a
    // host.
    static std::optional<std::string> normalizedAddress(std::string_view text);

    const std::string& urlString() const { return urlString_; }
    // Told, on the main thread, when the remembered address changes.
    void setOnURLChange(std::function<void(const std::string&)> callback) {
        onURLChange_ = std::move(callback);
    }

    // Never fails; the page loads on the main queue.
    tl::expected<void, SourceError> start() override;
    void stop() override;
    void loadPage();
    void teardown();
    // Goes to the typed address and remembers it; blank or unparsable text changes nothing.
    void navigate(std::string_view text);
    // Shows the window for the operator to browse in; capture goes on.
    void showInteractive();
    // The page reloads, or steps back or forward; nothing while it has no view.
    void reloadView();
    void goBackInView();
    void goForwardInView();

    bool hasPage() const { return pageLoaded_; }
    bool isSnapshotting() const { return snapshotting_; }
    // The view in the shared page host, while the page is loaded.
    std::optional<int> view() const { return view_; }
    BrowserPageHost& browserHost() const { return *host_; }

  private:
    PageHostClient* openView();
    // The running host, when this source's view is open in it.
    PageHostClient* viewClient() const;
    void capture();
    void capturePage(const QString& current);
    void rememberAddress(const std::string& address);

    std::string urlString_;
    std::shared_ptr<BrowserPageHost> host_;
    MainQueue& mainQueue_;
    std::function<void(const std::string&)> onURLChange_;
    bool pageLoaded_ = false;  // wanted: between loadPage and teardown
    bool snapshotting_ = false;
    std::optional<int> view_;
    std::uint64_t openedIn_ = 0;           // the host generation the view was opened in
    std::unique_ptr<QObject> hostEvents_;  // the connections to that host's view events
    MainQueueTimer timer_;
    Lifetime lifetime_;
};

}  // namespace qm
