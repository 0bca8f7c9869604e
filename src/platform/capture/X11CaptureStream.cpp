/*
 * Delivers an X display, window or application as a series of BGRA pictures. A ticker thread puts
 * at most one captureOnce at a time on the sample queue; that call copies the filter and
 * configuration under the lock, reads the picture, draws the cursor, scales into the buffer the
 * output lends and reports the frame. Once the ticker runs, the X connection and what is built on
 * it belong to the sample queue, while the lock guards what callers may change meanwhile. Stopping
 * raises a flag, joins the ticker and then drains the queue, in that order.
 */
#include "platform/capture/X11CaptureStream.h"

#include <xcb/composite.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "base/HostClock.h"
#include "base/SerialQueue.h"
#include "platform/capture/BgraScaler.h"
#include "platform/capture/X11ContentLister.h"
#include "platform/capture/X11CursorOverlay.h"
#include "platform/capture/X11ImageGrabber.h"
#include "platform/x11/X11Connection.h"

namespace qm {
namespace {

constexpr const char* kWindowGoneText = "The window is no longer available.";
constexpr const char* kConnectionLostText = "The connection to the X display was lost.";

// Little-endian 32-bit pixels are the BGRA bytes the rest of the studio expects.
bool hasBgraPixels(X11Connection& x) {
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    auto formats = xcb_setup_pixmap_formats_iterator(setup);
    for (; formats.rem; xcb_format_next(&formats)) {
        // The first format with the root's depth decides: depth 24 stored in 32 bits passes, depth
        // 24 packed into 24 bits does not.
        if (formats.data->depth == x.screen()->root_depth) {
            return formats.data->bits_per_pixel == 32;
        }
    }
    return false;
}

// Copies `source` into `canvas` with its top-left corner at (left, top), clipped.
void blit(const BgraImageView& source, const BgraImageView& canvas, int left, int top) {
    // With left = -10, a 100-pixel-wide source starts at its column 10 and lands in canvas column
    // 0, so 90 pixels of each row are copied. Pixels replace what lies beneath; alpha is not
    // blended.
    const int firstRow = std::max(0, -top), lastRow = std::min(source.height, canvas.height - top);
    const int firstColumn = std::max(0, -left);
    const int lastColumn = std::min(source.width, canvas.width - left);
    // Rows need no such test because the loop simply does not run, but a negative column count
    // would turn into a huge size_t in the memcpy.
    if (firstColumn >= lastColumn) return;
    for (int row = firstRow; row < lastRow; ++row) {
        std::memcpy(canvas.row(top + row) + 4 * (left + firstColumn),
                    source.row(row) + 4 * firstColumn, std::size_t(lastColumn - firstColumn) * 4);
    }
}

// The part of `target` that shows a `width`×`height` picture whole at its own aspect ratio,
// centred; the rest is cleared to transparent. A window resized after its capture started is
// shown whole rather than stretched.
BgraImageView fittedInside(const BgraImageView& target, int width, int height) {
    // The smaller ratio keeps both sides inside. An 800×600 picture in a 1920×1080 target gets
    // min(2.4, 1.8) = 1.8, hence 1440×1080 with 240 clear columns on the left and right.
    const double scale = std::min(double(target.width) / width, double(target.height) / height);
    // The lower bound matters for very thin pictures: 4000×1 scaled by 0.25 would round to a
    // height of 0.
    const int fittedWidth = std::clamp(int(std::lround(width * scale)), 1, target.width);
    const int fittedHeight = std::clamp(int(std::lround(height * scale)), 1, target.height);
    // The capture size is truncated from the target's, so near-equal shapes are simply filled.
    if (fittedWidth >= target.width * 0.98 && fittedHeight >= target.height * 0.98) return target;
    // The caller scales into the returned part alone, so the borders would otherwise keep whatever
    // the buffer held before.
    for (int y = 0; y < target.height; ++y) {
        std::memset(target.row(y), 0, std::size_t(target.width) * 4);
    }
    const int left = (target.width - fittedWidth) / 2, top = (target.height - fittedHeight) / 2;
    // The result is a window into the target's own memory, which is why it keeps the target's row
    // stride and not one of its own.
    return {target.row(top) + 4 * left, target.bytesPerRow, fittedWidth, fittedHeight};
}

}  // namespace

struct X11CaptureStream::State {
    std::shared_ptr<CaptureStreamOutput> output;
    // Not owned: the queue has to outlive the stream, whose destructor still waits on it.
    SerialQueue& queue;

    // Held just long enough to copy or change the guarded fields. Reading a picture happens
    // without it, so a slow X server does not block the update calls.
    std::mutex lock;
    std::condition_variable wake;
    ContentFilter filter;               // guarded by lock
    StreamConfiguration configuration;  // guarded by lock
    bool stopping = false;              // guarded by lock

    // Set by the ticker before it queues a capture and cleared on the queue when that capture is
    // done, including when it returned early.
    std::atomic<bool> captureQueued{false};
    std::atomic<bool> failed{false};

    // Used only on the sample queue.
    std::unique_ptr<X11Connection> x;
    // The grabber and the cursor are built on a reference to `x`, so they are declared after it
    // and destroyed before it.
    std::unique_ptr<X11ImageGrabber> grabber;
    std::unique_ptr<X11CursorOverlay> cursor;
    BgraScaler scaler;
    // Backing memory of the views that composeDesktopExcluding and captureApplication return. The
    // next call of either refills it, so such a view is good for the current picture only.
    std::vector<std::uint8_t> canvasPixels;
    // Windows that this connection redirected, or found redirected by another client, so that the
    // request is not repeated for every picture.
    std::set<xcb_window_t> redirected;
    // Remembers the owner of a window between pictures, since finding it means reading X
    // properties and /proc. An empty value records that no owner was found.
    std::map<xcb_window_t, std::optional<std::string>> bundleOfWindow;
    SteadyHostClock clock;

    State(std::shared_ptr<CaptureStreamOutput> o, SerialQueue& q)
        : output(std::move(o)), queue(q) {}

    void captureOnce();
    tl::expected<BgraImageView, CaptureError> captureDisplay(const ContentFilter& filter);
    // Whether one of `windows` is on screen and overlaps `display`.
    bool showsAnyOf(const std::vector<CaptureWindow>& windows, const CaptureDisplay& display);
    // The desktop drawn from the windows' own pixels in stacking order, leaving some out.
    tl::expected<BgraImageView, CaptureError> composeDesktopExcluding(const ContentFilter& filter);
    std::set<xcb_window_t> topLevelsOf(const std::vector<CaptureWindow>& windows);
    // No value: the window exists but shows nothing now (unmapped).
    tl::expected<std::optional<BgraImageView>, CaptureError> captureWindow(xcb_window_t window);
    tl::expected<std::optional<BgraImageView>, CaptureError> captureApplication(
        const ContentFilter& filter);
    tl::expected<void, CaptureError> redirect(xcb_window_t window);
    void fail(const CaptureError& error);
};

// The exchange lets just the first failure through, so the output hears of an error once. The
// output is called after the lock is released, which lets it call methods that take the lock. The
// ticker thread ends by itself but is still joined in stopCapture.
void X11CaptureStream::State::fail(const CaptureError& error) {
    if (failed.exchange(true)) return;
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_all();
    output->didStopWithError(error);
}

tl::expected<void, CaptureError> X11CaptureStream::State::redirect(xcb_window_t window) {
    if (redirected.count(window)) return {};
    // The checked request waits for the server's answer; a null result means success.
    auto error = xcbReply(xcb_request_check(
        x->get(),
        xcb_composite_redirect_window_checked(x->get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    // BadAccess means another client (a compositing manager) already redirects it, which
    // keeps the off-screen pixels just as well.
    if (error && error->error_code != XCB_ACCESS)
        return tl::unexpected(CaptureError{kWindowGoneText});
    redirected.insert(window);
    return {};
}

// Reading the root window gives the finished desktop in one grab, so the costlier composition is
// chosen only while an excluded window is visible on this display. The choice is made anew for
// each picture, so moving or hiding that window takes effect on the next one.
tl::expected<BgraImageView, CaptureError> X11CaptureStream::State::captureDisplay(
    const ContentFilter& filter) {
    const auto& display = filter.display;
    if (showsAnyOf(filter.excludedWindows, display)) return composeDesktopExcluding(filter);
    return grabber->grab(x->root(), display.x, display.y, display.width, display.height,
                         x->screen()->root_depth);
}

bool X11CaptureStream::State::showsAnyOf(const std::vector<CaptureWindow>& windows,
                                         const CaptureDisplay& display) {
    for (const auto& window : windows) {
        // All three requests go out before the first reply is read, so a window costs one round
        // trip instead of three.
        auto* c = x->get();
        const auto attributesCookie = xcb_get_window_attributes(c, window.windowID);
        const auto geometryCookie = xcb_get_geometry(c, window.windowID);
        const auto positionCookie = xcb_translate_coordinates(c, window.windowID, x->root(), 0, 0);
        auto attributes = xcbReply(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
        auto geometry = xcbReply(xcb_get_geometry_reply(c, geometryCookie, nullptr));
        auto position = xcbReply(xcb_translate_coordinates_reply(c, positionCookie, nullptr));
        if (!attributes || !geometry || !position ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        // Edges that merely touch do not count: on a display spanning 0 to 1920, a window at left
        // = 1920 is outside and one at 1919 overlaps. A window hidden behind others still counts,
        // as stacking is not looked at.
        const int left = position->dst_x, top = position->dst_y;
        if (left < display.x + display.width && left + geometry->width > display.x &&
            top < display.y + display.height && top + geometry->height > display.y) {
            return true;
        }
    }
    return false;
}

// Climbs from each window to the ancestor directly below the root, because composeDesktopExcluding
// compares against the root's children. For a client inside a frame, the first step moves to the
// frame and the second records it. A window that closes during the climb adds nothing.
std::set<xcb_window_t> X11CaptureStream::State::topLevelsOf(
    const std::vector<CaptureWindow>& windows) {
    std::set<xcb_window_t> topLevels;
    for (const auto& window : windows) {
        // A window manager puts clients into frames; the frame is what sits on the root.
        xcb_window_t current = window.windowID;
        // The bound ends the climb even if the window tree keeps changing under it.
        for (int depth = 0; depth < 64; ++depth) {
            auto tree = xcbReply(
                xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), current), nullptr));
            if (!tree) break;
            if (tree->parent == x->root() || tree->parent == XCB_WINDOW_NONE) {
                topLevels.insert(current);
                break;
            }
            current = tree->parent;
        }
    }
    return topLevels;
}

tl::expected<BgraImageView, CaptureError> X11CaptureStream::State::composeDesktopExcluding(
    const ContentFilter& filter) {
    const auto& display = filter.display;
    BgraImageView canvas{nullptr, std::size_t(display.width) * 4, display.width, display.height};
    canvasPixels.assign(canvas.bytesPerRow * std::size_t(display.height), 0);
    canvas.data = canvasPixels.data();
    // Every fourth byte is alpha, so areas that no wallpaper or window covers come out opaque
    // black.
    for (std::size_t i = 3; i < canvasPixels.size(); i += 4) canvasPixels[i] = 0xff;

    // The desktop picture, when the desktop publishes one, lies under every window.
    const auto wallpaper = x->cardinals(x->root(), x->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP);
    if (!wallpaper.empty() && wallpaper[0] != XCB_PIXMAP_NONE) {
        // The pixmap is read at the display's place on the root, so the piece goes to the canvas
        // corner. If the grab fails, the black background stays.
        if (auto picture = grabber->grab(wallpaper[0], display.x, display.y, display.width,
                                         display.height, x->screen()->root_depth)) {
            blit(*picture, canvas, 0, 0);
        }
    }

    const auto excluded = topLevelsOf(filter.excludedWindows);
    auto tree =
        xcbReply(xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), x->root()), nullptr));
    if (!tree) return tl::unexpected(CaptureError{kGrabFailedText});
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {  // bottom to top
        const xcb_window_t window = children[i];
        if (excluded.count(window)) continue;
        // Input-only windows have no pixels to read, and unmapped ones show nothing.
        auto attributes = xcbReply(xcb_get_window_attributes_reply(
            x->get(), xcb_get_window_attributes(x->get(), window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            continue;
        }
        // For a child of the root, these coordinates are already root coordinates. Subtracting the
        // display's corner puts a window at x = 2000 on a display starting at 1920 into canvas
        // column 80.
        auto geometry =
            xcbReply(xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), window), nullptr));
        auto picture = captureWindow(window);
        if (!geometry || !picture || !*picture) continue;  // closed or hidden meanwhile
        blit(**picture, canvas, geometry->x - display.x, geometry->y - display.y);
    }
    return canvas;
}

// There are three outcomes: an error when the window is gone or cannot be redirected, no value
// when it has nothing to show now, and otherwise a view of its pixels. The callers that draw many
// windows skip the first two alike; captureOnce ends the stream on the error.
tl::expected<std::optional<BgraImageView>, CaptureError> X11CaptureStream::State::captureWindow(
    xcb_window_t window) {
    auto* c = x->get();
    auto attributes =
        xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) return tl::unexpected(CaptureError{kWindowGoneText});
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::optional<BgraImageView>{};
    // Has to come before naming the pixmap, which the server refuses for a window that is not
    // redirected.
    if (auto redirectedNow = redirect(window); !redirectedNow) {
        return tl::unexpected(redirectedNow.error());
    }
    // A new name is taken for every picture because a resized window gets a new pixmap, while an
    // old name would go on showing the old one.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    auto named =
        xcbReply(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
    // Unmapped between the two requests: nothing to show this time.
    if (named) return std::optional<BgraImageView>{};
    // Size and depth come from the pixmap itself, so they fit what is read even if the window is
    // resized meanwhile. The depth can differ from the root's, for example 32 for a window with
    // alpha.
    auto geometry = xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    tl::expected<BgraImageView, CaptureError> image = tl::unexpected(CaptureError{kWindowGoneText});
    if (geometry) {
        image = grabber->grab(pixmap, 0, 0, geometry->width, geometry->height, geometry->depth);
    }
    // Released whether or not the grab worked; otherwise every picture would leave a pixmap on the
    // server.
    xcb_free_pixmap(c, pixmap);
    // A failed grab counts as nothing to show, so the next tick tries again. If the connection was
    // lost, captureOnce notices that itself.
    if (!image) return std::optional<BgraImageView>{};
    return std::optional<BgraImageView>{*image};
}

// Draws the application's windows onto a transparent canvas the size of the display, lowest first,
// so that higher ones cover lower ones. It yields no value if none could be drawn, and it does not
// report errors of its own: captureOnce checks the connection afterwards.
tl::expected<std::optional<BgraImageView>, CaptureError>
X11CaptureStream::State::captureApplication(const ContentFilter& filter) {
    const auto& display = filter.display;
    BgraImageView canvas{nullptr, std::size_t(display.width) * 4, display.width, display.height};
    canvasPixels.assign(canvas.bytesPerRow * std::size_t(display.height), 0);
    canvas.data = canvasPixels.data();

    X11ContentLister lister(*x);
    const auto clients = lister.clientWindowsBottomToTop();
    // Window ids are reused once a window is gone; forget those no longer listed.
    std::erase_if(bundleOfWindow, [&](const auto& entry) {
        return std::find(clients.begin(), clients.end(), entry.first) == clients.end();
    });
    bool drewAny = false;
    for (const xcb_window_t window : clients) {
        auto bundle = bundleOfWindow.find(window);
        if (bundle == bundleOfWindow.end()) {
            auto application = lister.applicationOf(window);
            bundle = bundleOfWindow
                         .emplace(window, application ? std::optional(application->bundleIdentifier)
                                                      : std::nullopt)
                         .first;
        }
        // An empty entry is unequal to any identifier, so windows without a known owner are
        // skipped here too.
        if (bundle->second != filter.application.bundleIdentifier) continue;
        auto position = xcbReply(xcb_translate_coordinates_reply(
            x->get(), xcb_translate_coordinates(x->get(), window, x->root(), 0, 0), nullptr));
        if (!position) continue;
        auto picture = captureWindow(window);
        if (!picture || !*picture) continue;  // closed or hidden windows leave the others
        blit(**picture, canvas, position->dst_x - display.x, position->dst_y - display.y);
        drewAny = true;
    }
    if (!drewAny) return std::optional<BgraImageView>{};
    return std::optional<BgraImageView>{canvas};
}

void X11CaptureStream::State::captureOnce() {
    ContentFilter currentFilter;
    StreamConfiguration currentConfiguration;
    {
        // Both are copied together, so one picture never mixes an old filter with a new one
        // halfway through.
        std::lock_guard guard(lock);
        if (stopping) return;
        currentFilter = filter;
        currentConfiguration = configuration;
    }
    if (x->isBroken()) return fail({kConnectionLostText});

    std::optional<BgraImageView> picture;
    // Where the picture's top-left corner lies on the root, needed to place the cursor. The window
    // case replaces it with the window's own position.
    int originX = currentFilter.display.x, originY = currentFilter.display.y;
    switch (currentFilter.kind) {
        case ContentFilter::Kind::display: {
            auto image = captureDisplay(currentFilter);
            // On a broken connection replies are missing, which the helpers read as a closed
            // window; the check puts the true reason into the error.
            if (!image)
                return fail(x->isBroken() ? CaptureError{kConnectionLostText} : image.error());
            picture = *image;
            break;
        }
        case ContentFilter::Kind::window: {
            const xcb_window_t window = currentFilter.window.windowID;
            auto image = captureWindow(window);
            if (!image)
                return fail(x->isBroken() ? CaptureError{kConnectionLostText} : image.error());
            picture = *image;
            auto position = xcbReply(xcb_translate_coordinates_reply(
                x->get(), xcb_translate_coordinates(x->get(), window, x->root(), 0, 0), nullptr));
            originX = position ? position->dst_x : 0;
            originY = position ? position->dst_y : 0;
            break;
        }
        case ContentFilter::Kind::application: {
            auto image = captureApplication(currentFilter);
            if (!image) return fail(image.error());
            picture = *image;
            break;
        }
    }
    // Repeated after the reads, because a connection lost during them can look like a hidden
    // window and would otherwise be reported as an idle frame.
    if (x->isBroken()) return fail({kConnectionLostText});
    const double now = clock.now();
    if (!picture) {
        output->didOutputFrame(CaptureFrameStatus::idle, now);
        return;
    }
    // Drawn before scaling, so the cursor shrinks or grows with the picture.
    if (currentConfiguration.showsCursor) cursor->draw(*picture, originX, originY);

    const BgraImageView target =
        output->frameTarget(currentConfiguration.width, currentConfiguration.height);
    // Without a buffer the picture is dropped and no frame is reported.
    if (!target.data) return;
    scaler.scale(*picture, fittedInside(target, picture->width, picture->height));
    output->didOutputFrame(CaptureFrameStatus::complete, now);
}

tl::expected<std::unique_ptr<X11CaptureStream>, CaptureError> X11CaptureStream::start(
    const std::string& displayName, const ContentFilter& filter,
    const StreamConfiguration& configuration, std::shared_ptr<CaptureStreamOutput> output,
    SerialQueue& sampleQueue) {
    if (configuration.width < 1 || configuration.height < 1) {
        return tl::unexpected(CaptureError{"The capture size is empty."});
    }
    auto connection = X11Connection::open(displayName);
    if (!connection) return tl::unexpected(CaptureError{connection.error()});
    // The reference stays valid when the unique_ptr moves into the state below, as the connection
    // object itself does not move.
    auto& x = **connection;
    if (!hasBgraPixels(x)) {
        return tl::unexpected(CaptureError{"This X display's pixel format cannot be captured."});
    }
    if (filter.kind != ContentFilter::Kind::display && !x.hasComposite()) {
        return tl::unexpected(
            CaptureError{"Window capture needs the X Composite extension, which is missing."});
    }

    auto state = std::make_shared<State>(std::move(output), sampleQueue);
    state->filter = filter;
    state->configuration = configuration;
    state->grabber = std::make_unique<X11ImageGrabber>(x);
    state->cursor = std::make_unique<X11CursorOverlay>(x);
    state->x = std::move(*connection);
    // Checking the window here gives the caller the error directly instead of through the output
    // later. No other thread uses the state yet, so redirect may run outside the sample queue.
    if (filter.kind == ContentFilter::Kind::window) {
        auto attributes = xcbReply(xcb_get_window_attributes_reply(
            state->x->get(), xcb_get_window_attributes(state->x->get(), filter.window.windowID),
            nullptr));
        if (!attributes) return tl::unexpected(CaptureError{kWindowGoneText});
        if (auto redirected = state->redirect(filter.window.windowID); !redirected) {
            return tl::unexpected(redirected.error());
        }
    }
    return std::unique_ptr<X11CaptureStream>(new X11CaptureStream(std::move(state)));
}

X11CaptureStream::X11CaptureStream(std::shared_ptr<State> state) : state_(std::move(state)) {
    // Started last, when state_ is already set, since tick() uses it at once.
    ticker_ = std::thread([this] { tick(); });
}

X11CaptureStream::~X11CaptureStream() { stopCapture(); }

void X11CaptureStream::tick() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    std::unique_lock guard(state_->lock);
    while (!state_->stopping) {
        // Read anew on each pass, so a changed frame rate applies after the current wait. The
        // floor of 1/240 s, about 4.2 ms, keeps an interval of zero from spinning.
        const auto interval =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                std::max(state_->configuration.minimumFrameInterval, 1.0 / 240)));
        // A picture still being read holds the next one back rather than queueing it.
        if (!state_->captureQueued.exchange(true)) {
            guard.unlock();  // the queue's own lock is never taken inside ours
            // The block holds its own reference to the state and does not touch the stream object.
            state_->queue.async([state = state_] {
                state->captureOnce();
                state->captureQueued = false;
            });
            guard.lock();
        }
        // Steps from the planned time, not the present, so small delays do not add up. After a
        // long stall it restarts from now: with a 33 ms interval and a 100 ms delay, one tick
        // follows at once instead of a burst of three.
        next = std::max(next + interval, Clock::now());
        // The flag is tested before sleeping too, so a stop that came while the lock was released
        // above is not missed.
        state_->wake.wait_until(guard, next, [&] { return state_->stopping; });
    }
}

// Takes effect with the next picture that starts; one already being read keeps its old settings. A
// refused size leaves the previous configuration in force.
tl::expected<void, CaptureError> X11CaptureStream::updateConfiguration(
    const StreamConfiguration& configuration) {
    if (configuration.width < 1 || configuration.height < 1) {
        return tl::unexpected(CaptureError{"The capture size is empty."});
    }
    std::lock_guard guard(state_->lock);
    state_->configuration = configuration;
    return {};
}

tl::expected<void, CaptureError> X11CaptureStream::updateContentFilter(
    const ContentFilter& filter) {
    std::lock_guard guard(state_->lock);
    state_->filter = filter;
    return {};
}

// May be called repeatedly, as the destructor does after an explicit stop. The ticker is joined
// before the queue is drained, so no further capture can be queued behind the wait; one still
// waiting its turn sees the flag and returns without a picture.
tl::expected<void, CaptureError> X11CaptureStream::stopCapture() {
    {
        std::lock_guard guard(state_->lock);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (ticker_.joinable()) ticker_.join();
    // A picture being read finishes before the stream counts as stopped.
    state_->queue.sync([] {});
    return {};
}

}  // namespace qm
