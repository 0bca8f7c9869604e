/*
 * Holds a web page to one address, lets its inner frames load only overlay addresses, and denies
 * permission requests as they arrive.
 */
#include "platform/web/host/OverlayPage.h"

#include "platform/web/OverlayScheme.h"

namespace qm {

OverlayPage::OverlayPage(QWebEngineProfile* profile, QUrl address, QObject* parent)
    : QWebEnginePage(profile, parent), address_(std::move(address)) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool OverlayPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // Only the requested address loses its fragment, so address_ must have none itself.
    if (isMainFrame) return url.adjusted(QUrl::RemoveFragment) == address_;
    return url.scheme() == QLatin1String(kOverlayScheme);
}

QWebEnginePage* OverlayPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace qm
