#pragma once

#include <cstdint>
#include <vector>

#include "platform/capture/BgraImage.h"

namespace qm {

// Resizes BGRA pictures with bilinear filtering, in fixed point. Several times faster than
// libswscale on packed BGRA, which matters at 60 captures a second. Keeps its column tables
// between calls of the same shape; one per capture queue.
class BgraScaler {
  public:
    void scale(const BgraImageView& source, const BgraImageView& target);

  private:
    struct Column {
        int left;  // pixel index in the source row
        int right;
        std::uint32_t weight;  // of the right pixel, 0..256
    };
    std::vector<Column> columns_;
    std::vector<std::uint32_t> blendedRow_;
    int sourceWidth_ = 0;
};

}  // namespace qm
