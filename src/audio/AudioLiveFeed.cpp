#include "audio/AudioLiveFeed.h"

#include <algorithm>

namespace qm {

AudioLiveFeed::RingSizes AudioLiveFeed::ringSizesFor(std::int64_t burstFrames) {
    const std::int64_t burst = std::max<std::int64_t>(burstFrames, 0);
    RingSizes sizes;
    sizes.target = std::max(targetFrames, burst + targetFrames / 2);
    sizes.highWater = std::max(highWaterFrames, sizes.target + 2 * burst);
    // A burst may arrive while the ring stands just below the trim.
    sizes.capacity = std::max(
        ringCapacity, static_cast<std::int64_t>(
                          std::bit_ceil(static_cast<std::uint64_t>(sizes.highWater + burst))));
    return sizes;
}

}  // namespace qm
