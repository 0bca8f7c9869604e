/*
 * Builds the three kinds of content filter by setting `kind` and the fields that belong to it; the
 * other fields keep their defaults, so a reader of a filter has to look at `kind` first.
 */
#include "platform/capture/ScreenCaptureBackend.h"

namespace qm {

ContentFilter ContentFilter::displayExcluding(CaptureDisplay display,
                                              std::vector<CaptureWindow> excluded) {
    ContentFilter filter;
    filter.kind = Kind::display;
    filter.display = display;
    filter.excludedWindows = std::move(excluded);
    return filter;
}

// `display` keeps its zero id and size here, so it says nothing about where the window is.
ContentFilter ContentFilter::desktopIndependentWindow(CaptureWindow window) {
    ContentFilter filter;
    filter.kind = Kind::window;
    filter.window = std::move(window);
    return filter;
}

ContentFilter ContentFilter::applicationOnDisplay(CaptureDisplay display,
                                                  CaptureApplication application) {
    ContentFilter filter;
    filter.kind = Kind::application;
    filter.display = display;
    filter.application = std::move(application);
    return filter;
}

}  // namespace qm
