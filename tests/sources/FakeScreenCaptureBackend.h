#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/capture/ScreenCaptureBackend.h"

namespace qm::test {

// A screen-capture system in memory: the test sets what is listed and drives the streams.
class FakeScreenCaptureBackend final : public ScreenCaptureBackend {
  public:
    struct Stream {
        ContentFilter filter;
        StreamConfiguration configuration;
        std::shared_ptr<CaptureStreamOutput> output;
        std::vector<ContentFilter> filterUpdates;
        std::vector<StreamConfiguration> configurationUpdates;
        std::atomic<bool> stopped{false};  // set on the source's queue

        // Hands the output one picture of the configured size filled with `rgb`.
        void deliver(std::uint32_t rgb, CaptureFrameStatus status = CaptureFrameStatus::complete,
                     double time = 1.0);
        void fail(const std::string& text) { output->didStopWithError({text}); }
    };

    ShareableContent content;
    std::optional<CaptureError> contentError;
    std::optional<CaptureError> startError;
    int contentRequests = 0;
    std::vector<bool> contentRequestsOnScreenOnly;
    std::vector<std::shared_ptr<Stream>> streams;

    bool accessible = true;  // an X server answers
    bool preflightAccess() override { return accessible; }
    tl::expected<ShareableContent, CaptureError> shareableContent(bool onScreenOnly) override {
        ++contentRequests;
        contentRequestsOnScreenOnly.push_back(onScreenOnly);
        if (contentError) return tl::unexpected(*contentError);
        return content;
    }
    tl::expected<std::unique_ptr<CaptureStream>, CaptureError> startCapture(
        const ContentFilter& filter, const StreamConfiguration& configuration,
        std::shared_ptr<CaptureStreamOutput> output, SerialQueue& sampleQueue) override;

    std::shared_ptr<Stream> lastStream() const {
        return streams.empty() ? nullptr : streams.back();
    }
    int startAttempts = 0;
    std::function<void()> onStartCapture;  // runs inside every startCapture
};

// A listed, on-screen window.
CaptureWindow listedWindow(std::uint32_t id, std::optional<std::string> title, double width,
                           double height, std::optional<CaptureApplication> owner = std::nullopt);

}  // namespace qm::test
