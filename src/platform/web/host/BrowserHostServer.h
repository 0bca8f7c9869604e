#pragma once

#include <QJsonObject>
#include <QObject>
#include <map>
#include <memory>

#include "platform/web/host/SnapshotRender.h"

class QWebEngineProfile;

namespace qm {

class BrowserWindow;
class PageChannel;

// The browser page host's side of the channel: every browser source's window, by the view number
// the studio gave it, all on one persistent profile. Each view renders into its own slot of the
// shared frame memory. Main thread of the page host.
class BrowserHostServer : public QObject {
    Q_OBJECT
  public:
    BrowserHostServer(PageChannel& channel, QWebEngineProfile& profile, unsigned char* frames);
    ~BrowserHostServer() override;

  private:
    struct View {
        std::unique_ptr<BrowserWindow> window;
        int slot = 0;
    };
    void handle(const QJsonObject& message);
    void open(int number, int slot, const QString& address);
    void snapshot(double id, View& view);
    void runScript(double id, View& view, const QString& script);
    QJsonObject state(double id, View& view);
    void closeAll();

    PageChannel& channel_;
    QWebEngineProfile& profile_;
    unsigned char* frames_;
    std::map<int, View> views_;
};

}  // namespace qm
