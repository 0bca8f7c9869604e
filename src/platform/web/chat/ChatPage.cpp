/*
 * Settles where a chat page may navigate and answers each permission request with a denial as soon
 * as it is signalled, so none stays pending.
 */
#include "platform/web/chat/ChatPage.h"

#include "platform/web/BrowserSchemes.h"

namespace qm {

ChatPage::ChatPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool ChatPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // A frame inside the page is judged by its scheme alone.
    if (!isMainFrame) return browserMayLoadScheme(url.scheme());
    return isBrowserPageAddress(url) || url == QUrl(QStringLiteral("about:blank"));
}

QWebEnginePage* ChatPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace qm
