#pragma once

#include <string>

#include "scene/BaseSource.h"
#include "scene/LayerState.h"

namespace qm::test {

// A shared screen or window that is running with one frame of the given size.
class SharedScreen final : public BaseSource {
  public:
    SharedScreen(std::string id, SourceKind kind, int width = 64, int height = 36)
        : BaseSource(id, "Screen " + id, kind), width_(width), height_(height) {}
    tl::expected<void, SourceError> start() override {
        setRunning(true);
        publish({PixelBuffer::create(width_, height_), 0});
        return {};
    }
    void stop() override { setRunning(false); }

  private:
    int width_, height_;
};

inline LayerState layer(std::string sourceID, double size, bool hidden = false) {
    LayerState l(std::move(sourceID));
    l.size = {size, size};
    l.hidden = hidden;
    return l;
}

}  // namespace qm::test
