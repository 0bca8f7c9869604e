#pragma once

#include <QJsonObject>
#include <QRgb>
#include <cstddef>

class QWidget;

namespace qm {

// A region of the shared frame memory that one view's snapshots are rendered into.
struct FrameSlot {
    unsigned char* bytes = nullptr;
    std::size_t offset = 0;  // from the start of the shared memory, as reported to the studio
    std::size_t capacity = 0;
};

// The answer to snapshot request `id` when there is no picture to give.
QJsonObject failedSnapshot(double id);

// Renders `view` (without the window background, so that what the page leaves transparent stays
// so) into `slot` as premultiplied BGRA and returns the snapshot answer for request `id`.
QJsonObject renderSnapshot(QWidget& view, FrameSlot slot, double id);

// Whether the snapshot that `answer` reports in `slot` is `colour` (premultiplied) throughout.
bool snapshotIsOneColour(FrameSlot slot, const QJsonObject& answer, QRgb colour);

}  // namespace qm
