/*
 * Turns sets of polygons into antialiased single-channel mask textures and keeps them for reuse. A
 * request drops undrawable polygons, hashes the rest and looks for an entry with equal polygons;
 * only a miss draws on the CPU and uploads. The hash merely narrows the search, so a collision
 * costs a comparison and never yields the wrong mask.
 */
#include "render/PolygonMaskCache.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/OwnedTexture.h"

namespace qm {

namespace {

void combine(std::size_t& seed, double value) {
    if (value == 0) value = 0;  // −0 hashes as +0
    seed ^= std::hash<double>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

GpuTexture uploadMask(GpuContext& context, const QImage& image) {
    auto owner = std::make_shared<OwnedTexture>(context);
    glBindTexture(GL_TEXTURE_2D, owner->id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length counts pixels, which here equal bytes. QImage pads its rows to four bytes, so the
    // stride can exceed the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine()));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, image.width(), image.height(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, image.constBits());
    // Unpack settings belong to the context and would skew later uploads, so both return to GL's
    // defaults.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLuint id = owner->id();
    return GpuTexture{id, image.width(), image.height(), std::move(owner)};
}

}  // namespace

PolygonMaskCache::PolygonMaskCache(GpuContext& context, Hasher hasher)
    : context_(context), hasher_(std::move(hasher)) {}

PolygonMaskCache::Polygons PolygonMaskCache::drawablePolygons(const Polygons& polygons) {
    Polygons kept;
    for (const auto& polygon : polygons) {
        // Fewer than three points enclose no area. Dropping them also guarantees `rasterise` a
        // first point to move to.
        if (polygon.size() >= 3) kept.push_back(polygon);
    }
    return kept;
}

std::size_t PolygonMaskCache::hashPolygons(const Polygons& polygons) {
    std::size_t seed = 0;
    for (const auto& polygon : polygons) {
        for (const auto& point : polygon) {
            combine(seed, point.x);
            combine(seed, point.y);
        }
        // Marks where a polygon ends, so that two triangles and one hexagon over the same six
        // points feed the hash differently.
        combine(seed, -1.0);
    }
    return seed;
}

QImage PolygonMaskCache::rasterise(const Polygons& polygons) {
    QImage image(kSide, kSide, QImage::Format_Grayscale8);
    if (image.isNull()) return image;
    image.fill(0);
    QPainterPath path;
    // Where polygons wound the same way overlap, the overlap stays filled; Qt's default odd-even
    // rule would leave a hole there.
    path.setFillRule(Qt::WindingFill);
    for (const auto& polygon : polygons) {
        path.moveTo(polygon[0].x * kSide, polygon[0].y * kSide);
        for (std::size_t i = 1; i < polygon.size(); ++i) {
            path.lineTo(polygon[i].x * kSide, polygon[i].y * kSide);
        }
        path.closeSubpath();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::white);
    return image;
}

GpuTexture PolygonMaskCache::maskTexture(const Polygons& polygons) {
    Polygons kept = drawablePolygons(polygons);
    if (kept.empty()) return {};
    const std::size_t key = hasher_(kept);
    auto [first, last] = entries_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second.polygons == kept) return it->second.texture;
    }
    const QImage image = rasterise(kept);
    if (image.isNull()) return {};
    // The upload's GL calls need a current context; a hit returns earlier without touching it.
    context_.makeCurrent();
    GpuTexture texture = uploadMask(context_, image);
    ++rasterised_;
    // A full cache is emptied whole rather than by age, so masks still in use are drawn again on
    // their next request.
    if (entryCount_ >= kCapacity) {
        entries_.clear();
        entryCount_ = 0;
    }
    entries_.emplace(key, Entry{std::move(kept), texture});
    ++entryCount_;
    return texture;
}

}  // namespace qm
