#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/capture/ScreenCaptureBackend.h"

namespace qm {

// A capture of a display (MIT-SHM reads of the root window), a window (XComposite: the
// window's own off-screen pixels, so it is captured even when covered) or an application (its
// windows composited in stacking order over its display), with the XFixes cursor drawn in.
// A ticker thread asks for a picture every minimum frame interval; each picture is read,
// scaled and delivered on the sample queue, at most one at a time.
class X11CaptureStream final : public CaptureStream {
  public:
    static tl::expected<std::unique_ptr<X11CaptureStream>, CaptureError> start(
        const std::string& displayName, const ContentFilter& filter,
        const StreamConfiguration& configuration, std::shared_ptr<CaptureStreamOutput> output,
        SerialQueue& sampleQueue);
    ~X11CaptureStream() override;
    X11CaptureStream(const X11CaptureStream&) = delete;
    X11CaptureStream& operator=(const X11CaptureStream&) = delete;

    tl::expected<void, CaptureError> updateConfiguration(
        const StreamConfiguration& configuration) override;
    tl::expected<void, CaptureError> updateContentFilter(const ContentFilter& filter) override;
    tl::expected<void, CaptureError> stopCapture() override;

  private:
    struct State;
    explicit X11CaptureStream(std::shared_ptr<State> state);
    void tick();

    std::shared_ptr<State> state_;
    std::thread ticker_;
};

}  // namespace qm
