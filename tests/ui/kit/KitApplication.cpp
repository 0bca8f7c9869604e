#include "KitApplication.h"

#include <unistd.h>

#include <QApplication>
#include <QInputDevice>
#include <QOpenGLContext>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm::test {

QApplication& kitApplication() {
    static int argc = 1;
    static char name[] = "ui_kit_tests";
    static char* argv[] = {name, nullptr};
    // Qt's list of input devices must outlive the application, which deletes the pointing device
    // that simulated mouse events create: made first, the list is destroyed after it at exit.
    (void)QInputDevice::devices();
    // The Chat window's pages run the web engine in this process, as in the studio: it shares
    // GL contexts with the application, and its sandbox cannot run as root.
    // The shared context goes with the application, reading a thread storage that must outlive
    // it: made first, that storage is destroyed after the application at exit.
    static const bool webEngineReady = [] {
        if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        (void)QOpenGLContext::currentContext();
        return true;
    }();
    (void)webEngineReady;
    static QApplication app(argc, argv);
    static const bool styled = [] {
        applyDarkTheme(app);
        applyApplicationFont(app);
        return true;
    }();
    (void)styled;
    return app;
}

}  // namespace qm::test
