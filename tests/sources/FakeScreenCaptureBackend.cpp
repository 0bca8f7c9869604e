/*
 * Links a started capture to a record the test can reach. A successful startCapture creates one
 * Stream, keeps it in the backend's list and returns a FakeStream handle sharing it. Calls by the
 * code under test are noted in that record, while the test pushes pictures or errors the other way
 * through the stored output.
 */
#include "FakeScreenCaptureBackend.h"

namespace qm::test {
namespace {

// Shares ownership of the record, so the test can still read it after the handle is destroyed.
class FakeStream final : public CaptureStream {
  public:
    explicit FakeStream(std::shared_ptr<FakeScreenCaptureBackend::Stream> stream)
        : stream_(std::move(stream)) {}
    tl::expected<void, CaptureError> updateConfiguration(
        const StreamConfiguration& configuration) override {
        // Only noted: deliver keeps using the size given at the start.
        stream_->configurationUpdates.push_back(configuration);
        return {};
    }
    tl::expected<void, CaptureError> updateContentFilter(const ContentFilter& filter) override {
        stream_->filterUpdates.push_back(filter);
        return {};
    }
    tl::expected<void, CaptureError> stopCapture() override {
        stream_->stopped = true;
        return {};
    }

  private:
    std::shared_ptr<FakeScreenCaptureBackend::Stream> stream_;
};

}  // namespace

void FakeScreenCaptureBackend::Stream::deliver(std::uint32_t rgb, CaptureFrameStatus status,
                                               double time) {
    // The output supplies the memory, and the loops follow the target's own dimensions.
    const auto target = output->frameTarget(configuration.width, configuration.height);
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            std::uint8_t* p = target.row(y) + 4 * x;
            // Bytes run blue, green, red, alpha: 0x112233 is stored as 33 22 11 ff.
            p[0] = rgb & 0xff;
            p[1] = (rgb >> 8) & 0xff;
            p[2] = (rgb >> 16) & 0xff;
            p[3] = 0xff;
        }
    }
    output->didOutputFrame(status, time);
}

tl::expected<std::unique_ptr<CaptureStream>, CaptureError> FakeScreenCaptureBackend::startCapture(
    const ContentFilter& filter, const StreamConfiguration& configuration,
    std::shared_ptr<CaptureStreamOutput> output, SerialQueue&) {
    // Counted before the hook and the error check, so refused starts count too, though they add no
    // stream.
    ++startAttempts;
    // Runs before startError is read, so the hook can still decide this attempt's outcome.
    if (onStartCapture) onStartCapture();
    if (startError) return tl::unexpected(*startError);
    auto stream = std::make_shared<Stream>();
    stream->filter = filter;
    stream->configuration = configuration;
    stream->output = std::move(output);
    streams.push_back(stream);
    return std::make_unique<FakeStream>(stream);
}

CaptureWindow listedWindow(std::uint32_t id, std::optional<std::string> title, double width,
                           double height, std::optional<CaptureApplication> owner) {
    CaptureWindow w;
    w.windowID = id;
    w.title = std::move(title);
    w.width = width;
    w.height = height;
    w.isOnScreen = true;
    w.owningApplication = std::move(owner);
    return w;
}

}  // namespace qm::test
