/*
 * Serves capture requests for one X display without holding a connection between calls. The access
 * check and the content listing each open a short-lived one, while starting a capture hands the
 * display name to the stream and passes its result or error back.
 */
#include "platform/capture/X11ScreenCaptureBackend.h"

#include "platform/capture/X11CaptureStream.h"
#include "platform/capture/X11ContentLister.h"
#include "platform/x11/X11Connection.h"

namespace qm {

X11ScreenCaptureBackend::X11ScreenCaptureBackend(std::string displayName)
    : displayName_(std::move(displayName)) {}

bool X11ScreenCaptureBackend::preflightAccess() {
    return X11Connection::open(displayName_).has_value();
}

tl::expected<ShareableContent, CaptureError> X11ScreenCaptureBackend::shareableContent(
    bool onScreenWindowsOnly) {
    auto connection = X11Connection::open(displayName_);
    if (!connection) return tl::unexpected(CaptureError{connection.error()});
    auto content = X11ContentLister(**connection).content(onScreenWindowsOnly);
    // The listing has no error result of its own, so a connection lost midway shows only here;
    // without the check a partial list could pass as complete.
    if ((*connection)->isBroken()) {
        return tl::unexpected(CaptureError{"The connection to the X display was lost."});
    }
    return content;
}

tl::expected<std::unique_ptr<CaptureStream>, CaptureError> X11ScreenCaptureBackend::startCapture(
    const ContentFilter& filter, const StreamConfiguration& configuration,
    std::shared_ptr<CaptureStreamOutput> output, SerialQueue& sampleQueue) {
    auto stream = X11CaptureStream::start(displayName_, filter, configuration, std::move(output),
                                          sampleQueue);
    if (!stream) return tl::unexpected(stream.error());
    return std::unique_ptr<CaptureStream>(std::move(*stream));
}

}  // namespace qm
