#pragma once

#include <QString>
#include <filesystem>
#include <memory>

class QObject;
class QWebEnginePage;
class QWebEngineProfile;

namespace qm {

// The one persistent web profile of the chat tabs, in its own folder: cookies, site storage and
// sign-ins are shared by every tab and kept across launches. Local files and the overlay scheme
// are out of reach, downloads are cancelled and unknown schemes never reach the desktop.
// It must outlive every page made on it. Main thread only.
class ChatWebProfile {
  public:
    explicit ChatWebProfile(const std::filesystem::path& folder);
    ~ChatWebProfile();
    ChatWebProfile(const ChatWebProfile&) = delete;
    ChatWebProfile& operator=(const ChatWebProfile&) = delete;

    QWebEngineProfile& profile() { return *profile_; }
    // A page of a chat tab on this profile (a `ChatPage`).
    QWebEnginePage* makePage(QObject* parent);

  private:
    std::unique_ptr<QWebEngineProfile> profile_;
};

// The engine's own user agent without its "QtWebEngine/…" token: the Chromium on Linux that it
// is, without marking the view as an embedded browser, which some sign-in pages refuse.
QString chatUserAgent(const QString& engineDefault);

}  // namespace qm
