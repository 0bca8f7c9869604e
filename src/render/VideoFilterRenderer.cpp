#include "render/VideoFilterRenderer.h"

namespace qm {

// Passes the picture through until the GLSL passes land.
struct VideoFilterRenderer::Impl {};

VideoFilterRenderer::VideoFilterRenderer(GpuContext&, const HostClock&)
    : impl_(std::make_unique<Impl>()) {}

VideoFilterRenderer::~VideoFilterRenderer() = default;

PixelBufferRef VideoFilterRenderer::apply(const PixelBufferRef&,
                                          const std::vector<VideoFilterConfig>&) {
    return nullptr;
}

QImage VideoFilterRenderer::thumbnail(const PixelBuffer&, const std::vector<VideoFilterConfig>&,
                                      double) {
    return {};
}

std::size_t VideoFilterRenderer::poolCount() const { return 0; }

}  // namespace qm
