#include <unordered_map>

#include "app/SourceLibrary.h"
#include "render/CompositorEngine.h"
#include "sources/WebOverlaySource.h"
#include "switcher/SwitcherEngine.h"

// Each web overlay's page is laid out at the largest size at which a scene shows it.

namespace qm {

namespace {
using PageSizes = std::unordered_map<std::string, Size>;

// Enters the pixel size of each layer on a `width` × `height` canvas, keeping the larger area.
void collectPageSizes(const std::vector<LayerState>& layers, double width, double height,
                      PageSizes& sizes) {
    for (const auto& layer : layers) {
        const Size pixels{layer.size.width * width, layer.size.height * height};
        const auto found = sizes.find(layer.sourceID);
        if (found == sizes.end() ||
            pixels.width * pixels.height > found->second.width * found->second.height)
            sizes[layer.sourceID] = pixels;
    }
}
}  // namespace

void SourceLibrary::updateWebOverlayPageSizes() {
    PageSizes sizes;
    const auto [width, height] = engines_.compositor.canvasSize();
    collectPageSizes(engines_.main.previewScene().layers, width, height, sizes);
    collectPageSizes(engines_.main.programScene().layers, width, height, sizes);
    for (const auto* scene : {&engines_.vertical.previewScene(), &engines_.vertical.programScene()})
        collectPageSizes(scene->layers, CompositorEngine::kVerticalCanvasWidth,
                         CompositorEngine::kVerticalCanvasHeight, sizes);
    for (const auto& source : sources_) {
        auto* overlay = dynamic_cast<WebOverlaySource*>(source.get());
        if (!overlay) continue;
        if (const auto size = sizes.find(overlay->id()); size != sizes.end())
            overlay->resizePage(size->second.width, size->second.height);
    }
}

}  // namespace qm
