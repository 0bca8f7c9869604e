/*
 * Runs browser windows on orders that arrive as JSON messages over the channel. handle() sorts
 * each message by its "op": quit and open come first, as they need no existing view, and the rest
 * act on the view the message names. Snapshots and scripts finish later, so their answers carry
 * the request's id for the sender to match; signals from the windows go out with the view number
 * instead. The channel, the profile and the frame memory are not owned and must outlive the
 * server.
 */
#include "platform/web/host/BrowserHostServer.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/web/PageChannel.h"
#include "platform/web/PageHostLimits.h"
#include "platform/web/host/BrowserWindow.h"

namespace qm {

BrowserHostServer::BrowserHostServer(PageChannel& channel, QWebEngineProfile& profile,
                                     unsigned char* frames)
    : channel_(channel), profile_(profile), frames_(frames) {
    connect(&channel_, &PageChannel::received, this, &BrowserHostServer::handle);
}

BrowserHostServer::~BrowserHostServer() { closeAll(); }

void BrowserHostServer::handle(const QJsonObject& message) {
    const QString op = message.value("op").toString();
    const double id = message.value("id").toDouble();
    // A missing or non-integer number becomes -1, which open() refuses as a key, so it never finds
    // a view.
    const int number = message.value("view").toInt(-1);
    if (op == QLatin1String("quit")) {
        // Pages go before the profile, which writes its cookies out as the program ends.
        closeAll();
        QCoreApplication::quit();
        return;
    }
    if (op == QLatin1String("open")) {
        open(number, message.value("slot").toInt(-1), message.value("url").toString());
        return;
    }
    auto it = views_.find(number);
    if (it == views_.end()) {
        // Answer what waits for an answer, so that nothing on the studio's side hangs.
        if (op == QLatin1String("snapshot"))
            channel_.send(failedSnapshot(id));
        else if (op == QLatin1String("run") || op == QLatin1String("state"))
            channel_.send({{"op", op == QLatin1String("run") ? "result" : "state"}, {"id", id}});
        return;
    }
    View& view = it->second;
    BrowserWindow& window = *view.window;
    if (op == QLatin1String("snapshot")) {
        snapshot(id, view);
    } else if (op == QLatin1String("run")) {
        runScript(id, view, message.value("script").toString());
    } else if (op == QLatin1String("state")) {
        channel_.send(state(id, view));
    } else if (op == QLatin1String("load")) {
        window.load(QUrl(message.value("url").toString()));
    } else if (op == QLatin1String("address")) {
        window.setAddressText(message.value("text").toString());
    } else if (op == QLatin1String("captureTitle")) {
        window.setCaptureTitle(message.value("title").toString());
    } else if (op == QLatin1String("interact")) {
        window.showInteractive();
    } else if (op == QLatin1String("reloadView")) {
        window.view().page()->triggerAction(QWebEnginePage::Reload);
    } else if (op == QLatin1String("back")) {
        window.view().page()->triggerAction(QWebEnginePage::Back);
    } else if (op == QLatin1String("forward")) {
        window.view().page()->triggerAction(QWebEnginePage::Forward);
    } else if (op == QLatin1String("close")) {
        // This destroys the window, so `view` and `window` dangle from here on.
        views_.erase(it);
    }
}

void BrowserHostServer::open(int number, int slot, const QString& address) {
    // Slots run from 0 to 8, as a memory of 3840 x 2160 pixels holds nine pictures of 1280 x 720.
    // A bad or repeated number is dropped without an answer.
    if (number < 0 || slot < 0 || slot >= kBrowserSlots || views_.count(number)) return;
    // Two views in one slot would overwrite each other's pictures, and snapshot() finds its view
    // by slot.
    for (const auto& [other, view] : views_) {
        if (view.slot == slot) return;
    }
    View view{std::make_unique<BrowserWindow>(profile_), slot};
    BrowserWindow& window = *view.window;
    // The handlers keep the view number, not a reference, and are connected before the load
    // starts, so that its end is not missed.
    connect(&window, &BrowserWindow::addressEntered, this, [this, number](const QString& text) {
        channel_.send({{"op", "navigate"}, {"view", number}, {"text", text}});
    });
    connect(&window, &BrowserWindow::usePageClicked, this, [this, number](const QUrl& current) {
        channel_.send(
            {{"op", "usePage"},
             {"view", number},
             {"url", current.isEmpty() ? QString() : current.toString(QUrl::FullyEncoded)}});
    });
    connect(&window.view(), &QWebEngineView::loadFinished, this, [this, number](bool ok) {
        channel_.send({{"op", "loaded"}, {"view", number}, {"ok", ok}});
    });
    window.setAddressText(address);
    if (!address.isEmpty()) window.load(QUrl(address));
    window.showCapturing();
    views_.emplace(number, std::move(view));
}

void BrowserHostServer::snapshot(double id, View& view) {
    // After the page's next paint.
    view.window->view().update();
    // Only the slot is kept: the view may be closed during the 20 ms wait, which would leave the
    // reference dangling, so the timer looks it up again.
    const int slot = view.slot;
    QTimer::singleShot(kPaintWaitMs, this, [this, id, slot] {
        for (auto& [number, open] : views_) {
            if (open.slot != slot) continue;
            BrowserWindow& window = *open.window;
            // Slot 2, for example, starts 2 x 3,686,400 = 7,372,800 bytes into the memory.
            const FrameSlot frame{frames_, std::size_t(slot) * kBrowserSlotBytes,
                                  kBrowserSlotBytes};
            const QJsonObject answer = renderSnapshot(window.view(), frame, id);
            // While the window may still be blank, a picture wholly in the page's background
            // colour counts as a failed snapshot; any other calls painted() and is sent.
            if (window.mayBeBlank()) {
                // Premultiplied like the snapshot's pixels, or a translucent background would not
                // match: half-opaque white, 0x80ffffff, becomes 0x80808080.
                const QRgb blank = qPremultiply(window.view().page()->backgroundColor().rgba());
                if (snapshotIsOneColour(frame, answer, blank)) {
                    // The source keeps its last picture.
                    channel_.send(failedSnapshot(id));
                    return;
                }
                window.painted();
            }
            channel_.send(answer);
            return;
        }
        // Reached when no view holds the slot any more; the request still gets its answer.
        channel_.send(failedSnapshot(id));
    });
}

void BrowserHostServer::runScript(double id, View& view, const QString& script) {
    view.window->view().page()->runJavaScript(script, [this, id](const QVariant& result) {
        channel_.send({{"op", "result"}, {"id", id}, {"value", QJsonValue::fromVariant(result)}});
    });
}

QJsonObject BrowserHostServer::state(double id, View& view) {
    BrowserWindow& window = *view.window;
    // The window id travels as a double because JSON numbers are read as doubles, which hold
    // integers exactly up to 2^53.
    return {{"op", "state"},
            {"id", id},
            {"address", window.addressText()},
            {"captureTitle", window.captureTitle()},
            {"interactive", window.isInteractive()},
            {"url", window.view().url().toString(QUrl::FullyEncoded)},
            {"windowId", double(window.winId())},
            {"x", window.geometry().x()},
            {"y", window.geometry().y()}};
}

void BrowserHostServer::closeAll() { views_.clear(); }

}  // namespace qm
