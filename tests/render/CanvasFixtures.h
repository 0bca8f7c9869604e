#pragma once

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/PixelBuffer.h"
#include "platform/gpu/GpuTexture.h"
#include "render/GpuCompositor.h"
#include "render/MaskBuffer.h"
#include "scene/RenderPlan.h"

namespace qm::test {

// A test card: four coloured quadrants (red top-left, green top-right, blue bottom-left, yellow
// bottom-right), a white frame and a diagonal grey ramp, so crop, flips and turns show.
PixelBufferRef testCard(int width, int height);
// A green screen with a magenta disc in the middle.
PixelBufferRef greenScreen(int width, int height);
// A person mask: a bright disc of the given radius (fraction of the height) in the middle.
std::shared_ptr<MaskBuffer> discMask(int width, int height, double radius);

// The canvas as an image (BGRA memory read as ARGB32), after waiting for the GPU.
QImage canvasImage(const PixelBuffer& canvas);

// Pictures and masks by source identifier, uploaded through the shared texture cache.
class FixtureSources {
  public:
    void setPicture(const std::string& sourceID, PixelBufferRef picture);
    void setMask(const std::string& sourceID, std::shared_ptr<MaskBuffer> mask);
    // Flags every picture set so far opaque or not, whatever its pixels.
    void setOpaque(bool opaque);
    GpuCompositor::TextureProvider textures() const;
    GpuCompositor::MaskProvider masks() const;

  private:
    std::unordered_map<std::string, PixelBufferRef> pictures_;
    std::unordered_map<std::string, std::shared_ptr<MaskBuffer>> masks_;
};

// Renders `plan` into a fresh canvas of the compositor's size and returns the image.
QImage renderCanvas(GpuCompositor& compositor, const RenderPlan& plan,
                    const FixtureSources& sources);

// Compares `image` with tests/render/data/<name>.png: at most 0.2% of pixels may differ by more
// than 6 in any channel. With QM_UPDATE_GOLDENS=1 in the environment the golden is written
// instead. Returns an empty string on success, else what differs.
std::string compareWithGolden(const QImage& image, const std::string& name);

// How far two images of one size are apart over their colour channels: the mean and the largest
// difference of a channel.
struct ImageDifference {
    double mean = 0;
    int largest = 0;
};
ImageDifference differenceOf(const QImage& a, const QImage& b);

// The BGRA pixel of the canvas image at (x, y) as 0xAARRGGBB.
inline unsigned pixelAt(const QImage& image, int x, int y) { return image.pixel(x, y); }

}  // namespace qm::test
