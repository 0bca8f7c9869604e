#pragma once

#include <cstddef>

namespace qm {

// The largest page a page host renders: the shared frame memory holds one BGRA picture of it.
inline constexpr int kMaxPageWidth = 3840;
inline constexpr int kMaxPageHeight = 2160;
inline constexpr std::size_t kFrameCapacity = std::size_t(kMaxPageWidth) * kMaxPageHeight * 4;
// How long a snapshot that waits for the next paint gives the view to paint.
inline constexpr int kPaintWaitMs = 20;

}  // namespace qm
