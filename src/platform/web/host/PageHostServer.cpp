#include "platform/web/host/PageHostServer.h"

#include <QImage>
#include <QJsonValue>
#include <QPainter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/web/PageChannel.h"
#include "platform/web/PageHostLimits.h"

namespace qm {

PageHostServer::PageHostServer(PageChannel& channel, QWebEngineProfile&, QWebEngineView& view,
                               Frames frames)
    : channel_(channel), view_(view), frames_(frames) {
    connect(&channel_, &PageChannel::received, this, &PageHostServer::handle);
    connect(&view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        channel_.send({{"op", "loaded"}, {"ok", ok}});
    });
}

void PageHostServer::handle(const QJsonObject& message) {
    const QString op = message.value("op").toString();
    const double id = message.value("id").toDouble();
    if (op == QLatin1String("snapshot")) {
        snapshot(id, message.value("afterPaint").toBool());
    } else if (op == QLatin1String("run")) {
        runScript(id, message.value("script").toString());
    } else if (op == QLatin1String("resize")) {
        resize(QSize(message.value("width").toInt(), message.value("height").toInt()));
    } else if (op == QLatin1String("reload")) {
        view_.reload();
    }
}

void PageHostServer::snapshot(double id, bool afterPaint) {
    if (!afterPaint) {
        renderSnapshot(id);
        return;
    }
    // After the view's next paint: ask for one and render once the event loop has run it.
    view_.update();
    QTimer::singleShot(kPaintWaitMs, this, [this, id] { renderSnapshot(id); });
}

void PageHostServer::renderSnapshot(double id) {
    const QSize size = view_.size();
    const auto bytesPerRow = static_cast<std::size_t>(size.width()) * 4;
    if (size.isEmpty() || bytesPerRow * std::size_t(size.height()) > frames_.capacity) {
        channel_.send({{"op", "snapshot"}, {"id", id}, {"failed", true}});
        return;
    }
    // A view over the shared memory: ARGB32 premultiplied is B, G, R, A in memory.
    QImage image(frames_.bytes, size.width(), size.height(), qsizetype(bytesPerRow),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the window background, so that what the page leaves transparent stays so.
    view_.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    channel_.send({{"op", "snapshot"},
                   {"id", id},
                   {"width", size.width()},
                   {"height", size.height()},
                   {"bytesPerRow", double(bytesPerRow)}});
}

void PageHostServer::runScript(double id, const QString& script) {
    view_.page()->runJavaScript(script, [this, id](const QVariant& result) {
        channel_.send({{"op", "result"}, {"id", id}, {"value", QJsonValue::fromVariant(result)}});
    });
}

void PageHostServer::resize(QSize size) {
    if (size.width() < 1 || size.height() < 1) return;
    view_.resize(size.boundedTo(QSize(kMaxPageWidth, kMaxPageHeight)));
}

}  // namespace qm
