#pragma once

#include <QImage>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gpu/GpuTexture.h"
#include "scene/MaskMode.h"

namespace qm {

class GpuContext;

// Rasterised polygon masks (1024×1024, 8-bit, 1 inside, row 0 at the top; the polygons' 0..1
// coordinates span the whole mask), cached by the polygons they show. A cached entry keeps its
// polygons, and a hit must match them, so two polygon sets whose hashes collide never share a
// mask. The cache is emptied when it reaches `kCapacity` entries, before the next one is stored.
//
// Threads: the compositor's render thread only.
class PolygonMaskCache {
  public:
    static constexpr int kSide = 1024;
    static constexpr std::size_t kCapacity = 49;
    using Polygons = std::vector<MaskPolygon>;
    using Hasher = std::function<std::size_t(const Polygons&)>;

    explicit PolygonMaskCache(GpuContext& context, Hasher hasher = hashPolygons);

    // The mask of the polygons with at least three points; a null texture when none has.
    GpuTexture maskTexture(const Polygons& polygons);
    std::size_t size() const { return entryCount_; }
    std::size_t rasterisedCount() const { return rasterised_; }

    // Polygons of fewer than three points are dropped.
    static Polygons drawablePolygons(const Polygons& polygons);
    // x then y of each point (−0 as +0), and −1 after each polygon.
    static std::size_t hashPolygons(const Polygons& polygons);
    // White inside, non-zero winding, antialiased.
    static QImage rasterise(const Polygons& polygons);

  private:
    struct Entry {
        Polygons polygons;
        GpuTexture texture;
    };

    GpuContext& context_;
    Hasher hasher_;
    std::unordered_multimap<std::size_t, Entry> entries_;
    std::size_t entryCount_ = 0;
    std::size_t rasterised_ = 0;
};

}  // namespace qm
