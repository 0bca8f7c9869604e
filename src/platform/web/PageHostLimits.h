#pragma once

#include <cstddef>

namespace qm {

// The largest page a page host renders: the shared frame memory holds one BGRA picture of it.
inline constexpr int kMaxPageWidth = 3840;
inline constexpr int kMaxPageHeight = 2160;
inline constexpr std::size_t kFrameCapacity = std::size_t(kMaxPageWidth) * kMaxPageHeight * 4;
// How long a snapshot that waits for the next paint gives the view to paint.
inline constexpr int kPaintWaitMs = 20;

// The browser page host renders every view's page at this size, each into its own slot of the
// shared frame memory, so that one view's snapshot never overwrites another's.
inline constexpr int kBrowserPageWidth = 1280;
inline constexpr int kBrowserPageHeight = 720;
inline constexpr int kBrowserToolbarHeight = 38;
inline constexpr std::size_t kBrowserSlotBytes =
    std::size_t(kBrowserPageWidth) * kBrowserPageHeight * 4;
inline constexpr int kBrowserSlots = int(kFrameCapacity / kBrowserSlotBytes);

}  // namespace qm
