#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>

namespace qm::test {

// The one Qt application of a test process, for tests that run the Qt event loop (socket
// notifiers, the Qt main queue). Header-only: the support library does not link Qt.
inline void ensureCoreApplication() {
    static int argc = 0;
    if (!QCoreApplication::instance()) static QCoreApplication app(argc, nullptr);
}

// Runs the event loop until `done` or until `seconds` of real time have passed; returns `done()`.
inline bool processEventsUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Runs the event loop for `seconds`, for checks that something does not happen.
inline void processEventsFor(double seconds) {
    processEventsUntil([] { return false; }, seconds);
}

// Delivers the posted events (layout requests, the resizes of a page just shown) until a pass
// brings no new ones, so a grab sees the settled layout whatever the machine's load.
inline void settleLayouts() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace qm::test
