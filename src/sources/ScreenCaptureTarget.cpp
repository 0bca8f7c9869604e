/*
 * Derives a source's identifier, name and kind from its target, with one handler for each
 * alternative of the variant. `std::visit` requires every alternative to be handled, so a new
 * target type does not compile until all three functions cover it. The constructor of
 * ScreenCaptureSource passes the three results to its base class.
 */
#include "sources/ScreenCaptureTarget.h"

namespace qm {
namespace {

// Merges several lambdas into one callable; the using declaration brings their call operators
// together, so the type of the alternative picks the handler.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

std::string sourceIdentifier(const ScreenCaptureTarget& target) {
    return std::visit(Overloaded{
                          [](const DisplayCaptureTarget& t) {
                              return "display:" + std::to_string(t.display.displayID);
                          },
                          [](const WindowCaptureTarget& t) {
                              return "window:" + std::to_string(t.window.windowID);
                          },
                          [](const ApplicationCaptureTarget& t) {
                              return "app:" + t.application.bundleIdentifier;
                          },
                      },
                      target);
}

std::string sourceDisplayName(const ScreenCaptureTarget& target) {
    return std::visit(
        Overloaded{
            [](const DisplayCaptureTarget& t) {
                return "Display " + std::to_string(t.display.displayID);
            },
            [](const WindowCaptureTarget& t) {
                // The order matters: an untitled window of an application named Notes is called
                // "Notes", and "Window" is left for one with no known owner.
                if (t.window.title) return *t.window.title;  // an empty title stays empty
                if (t.window.owningApplication) return t.window.owningApplication->applicationName;
                return std::string("Window");
            },
            [](const ApplicationCaptureTarget& t) { return t.application.applicationName; },
        },
        target);
}

SourceKind sourceKind(const ScreenCaptureTarget& target) {
    return std::visit(Overloaded{
                          [](const DisplayCaptureTarget&) { return SourceKind::display; },
                          [](const WindowCaptureTarget&) { return SourceKind::window; },
                          [](const ApplicationCaptureTarget&) { return SourceKind::application; },
                      },
                      target);
}

}  // namespace qm
