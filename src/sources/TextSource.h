#pragma once

#include <functional>

#include "scene/BaseSource.h"
#include "sources/TextConfig.h"

namespace qm {

// A generated still: one block of styled text, optionally on a rounded panel, in a frame sized
// to the text. It draws whenever the configuration is written, on the writer's thread (the main
// thread), and never on a clock. The frame slot is the base's.
class TextSource final : public BaseSource {
  public:
    static constexpr double kWrapWidth = 3200;
    static constexpr int kMinSide = 8;
    static constexpr int kMaxSide = 4096;

    // Draws nothing yet: the creator calls `renderFrame()` once before showing the source.
    TextSource(std::string id, std::string displayName, TextConfig config);

    const TextConfig& config() const { return config_; }
    // Stores, redraws and then notifies, also for a value equal to the current one.
    void setConfig(TextConfig config);
    void setOnConfigChange(std::function<void()> callback) {
        onConfigChange_ = std::move(callback);
    }

    // Draws the current configuration into a new buffer and publishes it; when no buffer can be
    // drawn the previous frame stays.
    void renderFrame();

    tl::expected<void, SourceError> start() override;
    void stop() override;

    // The frame for `config`; null when no buffer could be made or a size is not finite.
    static PixelBufferRef makeTextPixelBuffer(const TextConfig& config);

  private:
    TextConfig config_;
    std::function<void()> onConfigChange_;
};

}  // namespace qm
