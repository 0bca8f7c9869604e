#pragma once

#include <QWebEnginePage>

namespace qm {

// A chat tab's page, outside content that may be any site: its main frame stays on http, https
// or the blank page, it is refused every feature it asks for (camera, microphone, location,
// notifications, screen sharing, pointer lock) and a request for a new window opens nothing.
class ChatPage : public QWebEnginePage {
    Q_OBJECT
  public:
    ChatPage(QWebEngineProfile* profile, QObject* parent = nullptr);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace qm
