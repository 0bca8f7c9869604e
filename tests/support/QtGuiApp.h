#pragma once

#include <QGuiApplication>

namespace qm::test {

// The one Qt application of a test process that lays out text or sources that need fonts; on
// the platform QT_QPA_PLATFORM names (offscreen in the tests). It also serves the tests that
// only need an event loop, so whichever test runs first, later ones find the application they
// need. Header-only: the support library does not link Qt.
inline void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "quillmarrow_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) static QGuiApplication app(argc, argv);
}

}  // namespace qm::test
