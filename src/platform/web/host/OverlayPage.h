#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace qm {

// An overlay's page: it stays on its own address (a reload is allowed), opens no windows and
// is refused every feature it asks for (camera, microphone, location, notifications...).
class OverlayPage : public QWebEnginePage {
    Q_OBJECT
  public:
    OverlayPage(QWebEngineProfile* profile, QUrl address, QObject* parent = nullptr);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    QUrl address_;
};

}  // namespace qm
