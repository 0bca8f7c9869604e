#pragma once

#include <functional>

#include "scene/BaseSource.h"
#include "sources/ShapeConfig.h"

namespace qm {

// A generated still: one filled shape in a 1024 × 1024 frame, drawn whenever the configuration
// is written and never on a clock. Main thread only; the frame slot is the base's.
class ShapeSource final : public BaseSource {
  public:
    static constexpr int kSide = 1024;

    // Draws nothing yet: the creator calls `renderFrame()` once before showing the source.
    ShapeSource(std::string id, std::string displayName, ShapeConfig config);

    const ShapeConfig& config() const { return config_; }
    // Stores, redraws and then notifies, also for a value equal to the current one.
    void setConfig(ShapeConfig config);
    void setOnConfigChange(std::function<void()> callback) {
        onConfigChange_ = std::move(callback);
    }

    // Draws the current configuration into a new buffer and publishes it.
    void renderFrame();

    tl::expected<void, SourceError> start() override;
    void stop() override;

    // The frame for `config`, or null when no buffer could be made.
    static PixelBufferRef makeShapePixelBuffer(const ShapeConfig& config);

  private:
    ShapeConfig config_;
    std::function<void()> onConfigChange_;
};

}  // namespace qm
