/*
 * Turns the channel's messages into work on one web view and sends the outcome back. handle picks
 * the action by `op`; resize and reload are not answered by id, though a reload ends in a `loaded`
 * message. Delayed snapshots and script results arrive from the event loop, possibly after the
 * answers to later requests, so the id is what pairs them.
 */
#include "platform/web/host/PageHostServer.h"

#include <QJsonValue>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/web/PageChannel.h"
#include "platform/web/PageHostLimits.h"
#include "platform/web/host/SnapshotRender.h"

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
    // Missing fields read as an empty string, 0 or false: an unknown op does nothing, and a resize
    // without sizes is refused.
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
    // With `this` as context the timer is dropped if the server is destroyed first.
    QTimer::singleShot(kPaintWaitMs, this, [this, id] { renderSnapshot(id); });
}

void PageHostServer::renderSnapshot(double id) {
    // The slot is the whole memory from offset 0, so each snapshot overwrites the one before.
    channel_.send(qm::renderSnapshot(view_, {frames_.bytes, 0, frames_.capacity}, id));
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
