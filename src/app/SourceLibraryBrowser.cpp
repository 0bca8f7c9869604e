/*
 * Web page sources are built in one place and saved under ids that stay fixed while their address
 * changes. Adding makes a fresh id and restoring reuses the saved one; both go through
 * makeBrowserSource, which hooks the page's address reports. Each report renames the source and
 * overwrites its saved record, so a later restore opens the last address reported.
 */
#include <QString>
#include <QUrl>

#include "app/SourceLibrary.h"
#include "base/AppPaths.h"
#include "base/Uuid.h"
#include "scene/SourcesStore.h"
#include "sources/BrowserPageHost.h"
#include "sources/WebBrowserSource.h"

// Web pages as sources: all of them on the one shared browser page host, each remembering the
// address the operator chose.

namespace qm {

namespace {

SavedSource browserRecord(const std::string& id, const std::string& name,
                          const std::string& address) {
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::browser;
    saved.name = name;
    saved.browserURL = address;
    return saved;
}

}  // namespace

std::string SourceLibrary::browserDisplayName(const std::string& address) {
    QString text = QString::fromStdString(address);
    // Without a scheme the text would parse as a path with no host. Malformed text and addresses
    // that have no host both end as "Browser".
    if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    return host.isEmpty() ? std::string("Browser") : host.toStdString();
}

std::shared_ptr<WebBrowserSource> SourceLibrary::browserSourceWithID(const std::string& id) const {
    return std::dynamic_pointer_cast<WebBrowserSource>(sourceWithID(id));
}

std::shared_ptr<WebBrowserSource> SourceLibrary::makeBrowserSource(const std::string& id,
                                                                   const std::string& name,
                                                                   const std::string& address) {
    // Made with the first browser source and kept in the member, so a show without web pages
    // creates no host.
    if (!browserHost_) {
        browserHost_ = std::make_shared<BrowserPageHost>(applicationSupportDirectory() / "Browser",
                                                         clocks_.mainQueue, clocks_.host);
    }
    auto browser = std::make_shared<WebBrowserSource>(id, name, address, browserHost_,
                                                      clocks_.mainQueue, clocks_.host);
    // The callback uses this, so it is tied to lifetime_; the id is captured by value because it
    // outlives this call.
    browser->setOnURLChange(
        lifetime_.guard([this, id](const std::string& url) { browserURLChanged(id, url); }));
    return browser;
}

std::string SourceLibrary::addBrowserSource(const std::string& address) {
    // A random id, not one built from the address, lets the same page be added twice.
    const std::string id = "browser:" + Uuid::generate().toString();
    const std::string name = browserDisplayName(address);
    registerSource(makeBrowserSource(id, name, address));
    setMediaName(id, name);
    stores_.sources.upsert(browserRecord(id, name, address));
    return id;
}

void SourceLibrary::browserURLChanged(const std::string& id, const std::string& address) {
    const std::string name = browserDisplayName(address);
    setMediaName(id, name);
    // The id is unchanged, so this replaces the existing record instead of adding a second one.
    stores_.sources.upsert(browserRecord(id, name, address));
}

bool SourceLibrary::restoreBrowserSource(const SavedSource& saved) {
    registerSource(makeBrowserSource(saved.id, saved.name,
                                     saved.browserURL.value_or(std::string(kDefaultBrowserPage))));
    setMediaName(saved.id, saved.name);
    return true;
}

}  // namespace qm
