/*
 * Lists what can be captured from an X server: its monitors, its client windows and the
 * applications that own them. content() puts these together by walking the window manager's list
 * from the top and describing each window, which in turn looks up its owner through the process id
 * and /proc. Windows may close at any moment, so a missing reply drops that window and not the
 * whole listing. The capture stream uses the same window list and owner lookup, so both agree on
 * what an application is.
 */
#include "platform/capture/X11ContentLister.h"

#include <xcb/randr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/x11/X11Connection.h"

namespace qm {
namespace {

std::optional<std::string> executableName(std::int32_t pid) {
    std::error_code error;
    const auto proc = std::filesystem::path("/proc") / std::to_string(pid);
    // Fails both when the process has ended and when its link may not be read; either way the
    // short name is tried next.
    const auto exe = std::filesystem::read_symlink(proc / "exe", error);
    if (!error && !exe.filename().empty()) {
        // A program updated while running still points at its old, removed file.
        std::string name = exe.filename().string();
        constexpr std::string_view kDeleted = " (deleted)";
        // For a link to "/usr/bin/paint (deleted)" the file name is "paint (deleted)", which is
        // cut to "paint" so the identifier stays the same across an update.
        if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
        return name;
    }
    // Processes of other users hide their executable; their short name is still readable.
    std::ifstream comm(proc / "comm");
    std::string name;
    if (comm && std::getline(comm, name) && !name.empty()) return name;
    return std::nullopt;
}

}  // namespace

std::vector<CaptureDisplay> X11ContentLister::displays() {
    std::vector<CaptureDisplay> result;
    if (x_.hasRandrMonitors()) {
        auto reply = xcbReply(xcb_randr_get_monitors_reply(
            x_.get(), xcb_randr_get_monitors(x_.get(), x_.root(), 1), nullptr));
        if (reply) {
            auto monitors = xcb_randr_get_monitors_monitors_iterator(reply.get());
            for (; monitors.rem; xcb_randr_monitor_info_next(&monitors)) {
                const auto* monitor = monitors.data;
                const auto* outputs = xcb_randr_monitor_info_outputs(monitor);
                // The first output's id stays the same while the server runs; a monitor made
                // without outputs is known by its name.
                const std::uint32_t id =
                    xcb_randr_monitor_info_outputs_length(monitor) > 0 ? outputs[0] : monitor->name;
                result.push_back({id, monitor->x, monitor->y, monitor->width, monitor->height});
            }
        }
    }
    // Reached without RandR monitors, on a failed request or with an empty list. The whole screen
    // then counts as one display, so the result is never empty.
    if (result.empty()) {
        const auto* screen = x_.screen();
        result.push_back({screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels});
    }
    return result;
}

std::vector<xcb_window_t> X11ContentLister::clientWindowsBottomToTop() {
    auto windows = x_.cardinals(x_.root(), x_.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (windows.empty()) {
        // This list is ordered by age and not by stacking, so with it the bottom-to-top order is
        // just an approximation.
        windows = x_.cardinals(x_.root(), x_.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    }
    return windows;
}

// The executable's name serves as the identifier, so processes running the same program count as
// one application. Without a process id or a readable name the window has no owner.
std::optional<CaptureApplication> X11ContentLister::applicationOf(xcb_window_t window) {
    const auto pid = x_.cardinals(window, x_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.empty() || pid[0] == 0) return std::nullopt;
    const auto processID = static_cast<std::int32_t>(pid[0]);
    const auto executable = executableName(processID);
    if (!executable) return std::nullopt;
    CaptureApplication application{*executable, *executable, processID};
    // WM_CLASS holds the instance and then the class name; the class reads as the program's name.
    if (auto wmClass = x_.text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const auto split = wmClass->find('\0');
        if (split != std::string::npos) {
            // For "term\0Term\0" the split is at 4, the rest is "Term\0", and cutting at the next
            // zero leaves "Term". An empty class keeps the executable's name; the identifier is
            // not affected either way.
            std::string className = wmClass->substr(split + 1);
            className = className.substr(0, className.find('\0'));
            if (!className.empty()) application.applicationName = className;
        }
    }
    return application;
}

std::optional<CaptureWindow> X11ContentLister::describeWindow(xcb_window_t window) {
    auto* c = x_.get();
    // Sent together before any reply is awaited, which saves two round trips per window.
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto positionCookie = xcb_translate_coordinates(c, window, x_.root(), 0, 0);
    auto attributes = xcbReply(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    auto geometry = xcbReply(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    auto position = xcbReply(xcb_translate_coordinates_reply(c, positionCookie, nullptr));
    if (!attributes || !geometry || !position) return std::nullopt;

    CaptureWindow described;
    described.windowID = window;
    described.title = x_.text(window, x_.atom("_NET_WM_NAME"), x_.atom("UTF8_STRING"));
    if (!described.title) described.title = x_.text(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    // Translated to the root, because the geometry's own position is relative to the parent, often
    // a window manager's frame.
    described.x = position->dst_x;
    described.y = position->dst_y;
    described.width = geometry->width;
    described.height = geometry->height;
    described.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    described.owningApplication = applicationOf(window);
    return described;
}

ShareableContent X11ContentLister::content(bool onScreenWindowsOnly) {
    ShareableContent content;
    content.displays = displays();
    auto windows = clientWindowsBottomToTop();
    // Turns the order to topmost first, for the windows as well as for the applications found
    // through them.
    std::reverse(windows.begin(), windows.end());
    for (const xcb_window_t window : windows) {
        auto described = describeWindow(window);
        if (!described) continue;  // closed while we looked
        const auto& owner = described->owningApplication;
        // Done before the on-screen filter, so an application whose windows are all hidden is
        // still listed. With several processes of one program, the entry of the topmost window is
        // kept.
        if (owner && std::none_of(content.applications.begin(), content.applications.end(),
                                  [&](const CaptureApplication& known) {
                                      return known.bundleIdentifier == owner->bundleIdentifier;
                                  })) {
            content.applications.push_back(*described->owningApplication);
        }
        if (onScreenWindowsOnly && !described->isOnScreen) continue;
        content.windows.push_back(std::move(*described));
    }
    return content;
}

}  // namespace qm
