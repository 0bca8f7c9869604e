/*
 * Gives the view a page made by the chat profile, then loads its address if that passes the
 * page-address check.
 */
#include "shell/chat/ChatWebView.h"

#include <QUrl>

#include "platform/web/BrowserSchemes.h"
#include "platform/web/chat/ChatWebProfile.h"

namespace qm {

bool ChatWebView::loads(const QString& urlString) {
    return isBrowserPageAddress(QUrl(urlString, QUrl::StrictMode));
}

ChatWebView::ChatWebView(ChatWebProfile& profile, const QString& urlString, QWidget* parent)
    : QWebEngineView(parent) {
    // Comes before load, which acts on the page the view holds at that moment.
    setPage(profile.makePage(this));
    if (loads(urlString)) load(QUrl(urlString, QUrl::StrictMode));
}

}  // namespace qm
