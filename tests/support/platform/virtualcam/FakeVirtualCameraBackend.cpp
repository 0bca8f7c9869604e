/*
 * Simulates a virtual camera output whose buffers pass between the code under test and a consumer
 * played by the test. A buffer is taken, filled and submitted, then waits with the consumer until
 * `consumeOne` lets it be taken again. The queues of submitted and consumed buffers, the error
 * settings and the counters sit in a state shared with the test, while the buffer memory belongs
 * to the device. Errors are errno-style ints, with 0 for success.
 */
#include "platform/virtualcam/FakeVirtualCameraBackend.h"

#include <cerrno>
#include <cstring>

namespace qm {

namespace {
class FakeVirtualCameraDevice final : public VirtualCameraDevice {
  public:
    explicit FakeVirtualCameraDevice(std::shared_ptr<FakeVirtualCameraState> state)
        : state_(std::move(state)) {}
    ~FakeVirtualCameraDevice() override {
        std::function<void()> onClose;
        {
            std::lock_guard guard(state_->lock);
            ++state_->closes;
            state_->isOpen = false;
            // These indices refer to this device's own buffers, which go away with it; a later
            // device must not be handed them.
            state_->withConsumer.clear();
            state_->consumed.clear();
            onClose = state_->onClose;
        }
        // Called after the lock is released, on a copy, so the callback may lock the state itself.
        if (onClose) onClose();
    }

    int setFormat(const VirtualCameraFormat& format) override {
        std::lock_guard guard(state_->lock);
        // A set error is returned on each call until the test clears it, and the stored format
        // stays unchanged. The other error fields work the same way.
        if (state_->formatError) return state_->formatError;
        state_->format = format;
        return 0;
    }
    int setFrameRate(int framesPerSecond) override {
        std::lock_guard guard(state_->lock);
        if (state_->frameRateError) return state_->frameRateError;
        state_->framesPerSecond = framesPerSecond;
        return 0;
    }
    int requestBuffers(int count) override {
        std::lock_guard guard(state_->lock);
        if (state_->requestError) return state_->requestError;
        // Grants at most `bufferCount`: a request for 8 with a limit of 4 makes buffers 0 to 3 and
        // still returns 0.
        const int granted = std::min(count, state_->bufferCount);
        for (int i = 0; i < granted; ++i) {
            // Sized from the format stored at this moment, so `setFormat` has to come first.
            buffers_.emplace_back(state_->format.frameBytes());
            fresh_.push_back(i);
        }
        return 0;
    }
    int startStreaming() override {
        std::lock_guard guard(state_->lock);
        return state_->startError;
    }
    // Does not wait: with no buffer free it returns EAGAIN at once.
    tl::expected<Buffer, int> takeBuffer() override {
        std::lock_guard guard(state_->lock);
        if (state_->takeError) return tl::unexpected(state_->takeError);
        int index = -1;
        // Unused buffers go first, newest index first; consumed ones follow in the order they were
        // consumed. With 2 buffers the takes give 1, then 0; once both are submitted, a third
        // fails until `consumeOne` frees 1.
        if (!fresh_.empty()) {
            index = fresh_.back();
            fresh_.pop_back();
        } else if (!state_->consumed.empty()) {
            index = state_->consumed.front();
            state_->consumed.pop_front();
        } else {
            return tl::unexpected(EAGAIN);
        }
        auto& memory = buffers_[static_cast<std::size_t>(index)];
        return Buffer{index, memory.data(), memory.size()};
    }
    // `index` must come from `takeBuffer`, and `bytesUsed` must not exceed that buffer's size, as
    // neither is checked.
    int submitBuffer(int index, std::size_t bytesUsed) override {
        std::lock_guard guard(state_->lock);
        if (state_->submitError) return state_->submitError;
        const auto& memory = buffers_[static_cast<std::size_t>(index)];
        // Copied so that a test can still look at the last frame after the buffer is reused or the
        // device closed.
        state_->lastFrame.assign(memory.begin(),
                                 memory.begin() + static_cast<std::ptrdiff_t>(bytesUsed));
        ++state_->submitted;
        state_->withConsumer.push_back(index);
        return 0;
    }
    // Gives back a taken buffer without submitting it; being last in the list, it is the next one
    // taken.
    void returnBuffer(int index) override {
        std::lock_guard guard(state_->lock);
        fresh_.push_back(index);
    }

  private:
    std::shared_ptr<FakeVirtualCameraState> state_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::vector<int> fresh_;
};
}  // namespace

// Plays the consumer finishing its oldest buffer. False means that nothing was waiting.
bool FakeVirtualCameraState::consumeOne() {
    std::lock_guard guard(lock);
    if (withConsumer.empty()) return false;
    consumed.push_back(withConsumer.front());
    withConsumer.pop_front();
    return true;
}

std::vector<VirtualCameraNode> FakeVirtualCameraBackend::listNodes(std::string_view cardName) {
    std::lock_guard guard(state_->lock);
    // Counted whether or not a node matches, so a test can see how often the code looks.
    ++state_->scans;
    std::vector<VirtualCameraNode> named;
    for (const auto& node : state_->nodes) {
        if (node.cardName == cardName) named.push_back(node);
    }
    return named;
}

std::vector<std::string> FakeVirtualCameraBackend::deviceNames() {
    std::lock_guard guard(state_->lock);
    return state_->names;
}

tl::expected<std::unique_ptr<VirtualCameraDevice>, int> FakeVirtualCameraBackend::open(
    const VirtualCameraNode&) {
    {
        // The node is ignored: each open succeeds and gets a device on the one shared state.
        std::lock_guard guard(state_->lock);
        ++state_->opens;
        state_->isOpen = true;
    }
    return std::make_unique<FakeVirtualCameraDevice>(state_);
}

}  // namespace qm
