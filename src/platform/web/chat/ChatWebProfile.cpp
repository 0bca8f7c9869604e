/*
 * Sets up one on-disk web profile and makes chat pages on it. The constructor settles storage,
 * user agent, request filter and settings before makePage() can hand out a page, so each page
 * starts under the same restrictions.
 */
#include "platform/web/chat/ChatWebProfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/web/chat/ChatPage.h"
#include "platform/web/host/BrowserRequestGuard.h"

namespace qm {

QString chatUserAgent(const QString& engineDefault) {
    // The spaces before the token go with it: "A/1 QtWebEngine/2 Chrome/3" becomes "A/1 Chrome/3".
    static const QRegularExpression token(QStringLiteral("\\s*QtWebEngine/\\S*"));
    return QString(engineDefault).remove(token).simplified();
}

ChatWebProfile::ChatWebProfile(const std::filesystem::path& folder)
    : profile_(std::make_unique<QWebEngineProfile>(QStringLiteral("Chat"))) {
    const QString path = QString::fromStdString(folder.string());
    QDir().mkpath(path);
    profile_->setPersistentStoragePath(path);
    profile_->setCachePath(path + QStringLiteral("/Cache"));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile_->setHttpUserAgent(chatUserAgent(profile_->httpUserAgent()));
    // The profile does not take ownership of an interceptor; making it a child of the profile is
    // what frees it.
    profile_->setUrlRequestInterceptor(new BrowserRequestGuard(profile_.get()));
    QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings& settings = *profile_->settings();
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // A script's window.open gives nothing, as a link meant for a new window opens nothing.
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

// Defined here because the unique_ptr needs the complete QWebEngineProfile, which the header only
// declares.
ChatWebProfile::~ChatWebProfile() = default;

// The page belongs to `parent`; with a null parent the caller must delete it.
QWebEnginePage* ChatWebProfile::makePage(QObject* parent) {
    return new ChatPage(profile_.get(), parent);
}

}  // namespace qm
