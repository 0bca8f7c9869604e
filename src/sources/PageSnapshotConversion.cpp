/*
 * Passes a snapshot through three steps under one lifetime token: the callback receives it, the
 * worker turns its bytes into a frame, and the main queue drops the flag.
 */
#include "sources/PageSnapshotConversion.h"

#include <QImage>

#include "scene/StaticSource.h"

namespace qm {

std::function<void(std::optional<PageHostClient::Snapshot>)> pageSnapshotHandler(
    const Lifetime& lifetime, SerialQueue& queue, MainQueue& mainQueue, bool& snapshotting,
    std::function<void(Frame)> publish) {
    const Lifetime::Token alive = lifetime.token();
    return alive.guard([alive, &queue, &mainQueue, &snapshotting, publish = std::move(publish)](
                           std::optional<PageHostClient::Snapshot> snapshot) {
        if (!snapshot) {
            snapshotting = false;
            return;
        }
        // The worker checks the token only; the source waits for a conversion under way.
        queue.async(alive.guard(
            [alive, &mainQueue, &snapshotting, publish, snapshot = std::move(*snapshot)] {
                // The image borrows the snapshot's bytes, which stay alive because the closure
                // owns the snapshot; the stride is passed along since rows may be padded.
                const QImage image(snapshot.bytes, snapshot.width, snapshot.height,
                                   qsizetype(snapshot.bytesPerRow),
                                   QImage::Format_ARGB32_Premultiplied);
                if (auto buffer = StaticSource::makePixelBuffer(image))
                    publish(Frame{std::move(buffer), 0});
                // Posted even when no buffer came out, otherwise one failed conversion would leave
                // the flag set.
                mainQueue.post(alive.guard([&snapshotting] { snapshotting = false; }));
            }));
    });
}

}  // namespace qm
