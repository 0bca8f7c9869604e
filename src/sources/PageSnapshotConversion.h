#pragma once

#include <functional>
#include <optional>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "platform/web/PageHostClient.h"

namespace qm {

// What a page source hands its page host for each snapshot: the picture is copied into a frame
// on `queue` (one for all sources of a kind) and handed to `publish`, then `snapshotting` is
// cleared on the main queue; a missing snapshot clears it at once. Nothing runs once `lifetime`
// has ended; the source waits for `queue` before it goes, so a conversion under way still has it.
std::function<void(std::optional<PageHostClient::Snapshot>)> pageSnapshotHandler(
    const Lifetime& lifetime, SerialQueue& queue, MainQueue& mainQueue, bool& snapshotting,
    std::function<void(Frame)> publish);

}  // namespace qm
