#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "base/PixelBuffer.h"
#include "scene/SourceError.h"
#include "scene/SourceKind.h"

namespace qm {

// A live video source: identity, name, kind and a single-entry mailbox holding its newest frame.
// Producers publish from any thread; the render thread, thumbnails and the stalled-source
// watchdog read. `lock_` guards only `latestFrame_` and `lastFrameAt_` and is held for a few
// loads and stores, never across a call out or another lock. `displayName` is main-thread only.
class BaseSource {
  public:
    BaseSource(std::string id, std::string displayName, SourceKind kind);
    virtual ~BaseSource();
    BaseSource(const BaseSource&) = delete;
    BaseSource& operator=(const BaseSource&) = delete;

    const std::string& id() const { return id_; }
    SourceKind kind() const { return kind_; }
    const std::string& displayName() const { return displayName_; }
    void setDisplayName(std::string name) { displayName_ = std::move(name); }

    // The newest frame (sharing its pixel buffer), or nullopt before the first publish.
    std::optional<Frame> latestFrame() const;
    // Only the picture of the newest frame; what the compositor needs.
    PixelBufferRef latestPixelBuffer() const;
    // Wall-clock seconds since 2001-01-01 of the newest publish; 0 before the first.
    double lastFrameAt() const;
    // Replaces the slot's frame and stamps the wall clock.
    void publish(Frame frame);

    bool isRunning() const { return isRunning_.load(std::memory_order_acquire); }

    // Begins producing frames; called off the main thread, may block while a device opens.
    virtual tl::expected<void, SourceError> start() = 0;
    // Stops producing frames; the slot keeps its last frame.
    virtual void stop() = 0;

  protected:
    void setRunning(bool running) { isRunning_.store(running, std::memory_order_release); }

  private:
    const std::string id_;
    std::string displayName_;
    const SourceKind kind_;
    mutable std::mutex lock_;
    std::optional<Frame> latestFrame_;  // guarded by lock_
    double lastFrameAt_ = 0;            // guarded by lock_
    std::atomic<bool> isRunning_{false};
};

}  // namespace qm
