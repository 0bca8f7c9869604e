#pragma once

#include <QWebEnginePage>

namespace qm {

// A browser source's page: an ordinary web page on http or https, except that it never reaches
// local files or the overlay scheme, is refused every feature it asks for (camera, microphone,
// location, notifications...) and opens a link meant for a new window in itself.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
  public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent = nullptr);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace qm
