#pragma once

#include <memory>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "platform/capture/BgraImage.h"
#include "platform/capture/ShareableContent.h"

namespace qm {

class SerialQueue;

// A failure of the screen-capture system, with the text shown to the operator.
struct CaptureError {
    std::string localizedDescription;
};

// What a stream captures.
struct ContentFilter {
    enum class Kind { display, window, application };
    Kind kind = Kind::display;
    CaptureDisplay display;  // display and application captures
    CaptureWindow window;    // window captures
    CaptureApplication application;
    std::vector<CaptureWindow> excludedWindows;  // display captures

    static ContentFilter displayExcluding(CaptureDisplay display,
                                          std::vector<CaptureWindow> excluded);
    static ContentFilter desktopIndependentWindow(CaptureWindow window);
    static ContentFilter applicationOnDisplay(CaptureDisplay display,
                                              CaptureApplication application);
};

struct StreamConfiguration {
    int width = 1920;
    int height = 1080;
    double minimumFrameInterval = 1.0 / 60;
    int queueDepth = 5;
    bool showsCursor = true;
};

enum class CaptureFrameStatus { complete, idle, blank, suspended, started, stopped };

// Receives a stream's pictures and its end. `frameTarget` is asked, on the sample queue, where
// the next picture goes; `didOutputFrame` follows once it is drawn there.
class CaptureStreamOutput {
  public:
    virtual ~CaptureStreamOutput() = default;
    virtual BgraImageView frameTarget(int width, int height) = 0;
    virtual void didOutputFrame(CaptureFrameStatus status, double presentationTime) = 0;
    // Called once, from any thread, when the stream stops by itself.
    virtual void didStopWithError(const CaptureError& error) = 0;
};

class CaptureStream {
  public:
    virtual ~CaptureStream() = default;
    virtual tl::expected<void, CaptureError> updateConfiguration(
        const StreamConfiguration& configuration) = 0;
    virtual tl::expected<void, CaptureError> updateContentFilter(const ContentFilter& filter) = 0;
    // Waits until no further picture is delivered.
    virtual tl::expected<void, CaptureError> stopCapture() = 0;
};

// The screen-capture system: what can be captured, and streams of it.
class ScreenCaptureBackend {
  public:
    virtual ~ScreenCaptureBackend() = default;
    // Whether capture is possible at all; never asks the operator.
    virtual bool preflightAccess() = 0;
    virtual tl::expected<ShareableContent, CaptureError> shareableContent(
        bool onScreenWindowsOnly) = 0;
    // Pictures are delivered on `sampleQueue`, which must outlive the stream.
    virtual tl::expected<std::unique_ptr<CaptureStream>, CaptureError> startCapture(
        const ContentFilter& filter, const StreamConfiguration& configuration,
        std::shared_ptr<CaptureStreamOutput> output, SerialQueue& sampleQueue) = 0;
};

}  // namespace qm
