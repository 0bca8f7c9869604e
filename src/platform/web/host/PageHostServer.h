#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <cstddef>
#include <memory>

class QWebEngineView;
class QWebEngineProfile;

namespace qm {

class PageChannel;

// The page host's side of the channel: one web view, its page, and the shared frame memory that
// snapshots are rendered into. Answers the studio's requests (snapshot, script, resize, reload)
// and reports every finished load. Main thread of the page host.
class PageHostServer : public QObject {
    Q_OBJECT
  public:
    struct Frames {
        unsigned char* bytes = nullptr;
        std::size_t capacity = 0;
    };

    PageHostServer(PageChannel& channel, QWebEngineProfile& profile, QWebEngineView& view,
                   Frames frames);

  private:
    void handle(const QJsonObject& message);
    void snapshot(double id, bool afterPaint);
    void renderSnapshot(double id);
    void runScript(double id, const QString& script);
    void resize(QSize size);

    PageChannel& channel_;
    QWebEngineView& view_;
    Frames frames_;
};

}  // namespace qm
