/*
 * Keeps a browser page on the addresses it may load and turns a request for a new window into a
 * load in the same page. createWindow() gives the engine a throwaway page, whose first main-frame
 * navigation is refused there and passed to the opener if its address is allowed.
 */
#include "platform/web/host/BrowserPage.h"

#include "platform/web/BrowserSchemes.h"

namespace qm {

namespace {

// The page a link for a new window opens into: it loads nothing itself and hands the address
// to its opener.
class NewWindowCatcher : public QWebEnginePage {
  public:
    // As a child of the opener it cannot outlive the page that `opener_` refers to.
    explicit NewWindowCatcher(BrowserPage& opener)
        : QWebEnginePage(opener.profile(), &opener), opener_(opener) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame) {
            if (isBrowserPageAddress(url)) opener_.load(url);
            // Deleted later, since the engine is still inside a call on this page.
            deleteLater();
        }
        return false;
    }

  private:
    BrowserPage& opener_;
};

}  // namespace

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return isMainFrame ? isBrowserPageAddress(url) : browserMayLoadScheme(url.scheme());
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) { return new NewWindowCatcher(*this); }

}  // namespace qm
