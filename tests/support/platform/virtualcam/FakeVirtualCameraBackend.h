#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/virtualcam/VirtualCameraBackend.h"

namespace qm {

// What a test sets and reads of the fake loopback module, shared with the nodes it opens.
// Every field is guarded by `lock`.
struct FakeVirtualCameraState {
    std::mutex lock;
    std::vector<VirtualCameraNode> nodes;
    std::vector<std::string> names;
    // Errors the device calls fail with (0: they succeed). The take and submit errors stay
    // until reset.
    int formatError = 0;
    int frameRateError = 0;
    int requestError = 0;
    int startError = 0;
    int takeError = 0;
    int submitError = 0;
    int bufferCount = 4;

    int scans = 0;  // listNodes calls
    int opens = 0;
    int closes = 0;
    bool isOpen = false;
    VirtualCameraFormat format;
    int framesPerSecond = 0;
    int submitted = 0;
    std::vector<std::uint8_t> lastFrame;  // the bytes of the last submitted buffer
    std::deque<int> withConsumer;         // submitted buffers not yet consumed
    std::deque<int> consumed;             // buffers the consumer has finished with
    std::function<void()> onClose;        // called (without the lock) when a node closes

    // The consumer finishes the oldest submitted buffer; false when none is queued.
    bool consumeOne();
};

class FakeVirtualCameraBackend final : public VirtualCameraBackend {
  public:
    explicit FakeVirtualCameraBackend(std::shared_ptr<FakeVirtualCameraState> state)
        : state_(std::move(state)) {}
    std::vector<VirtualCameraNode> listNodes(std::string_view cardName) override;
    std::vector<std::string> deviceNames() override;
    tl::expected<std::unique_ptr<VirtualCameraDevice>, int> open(
        const VirtualCameraNode& node) override;

  private:
    std::shared_ptr<FakeVirtualCameraState> state_;
};

}  // namespace qm
