#include "KitApplication.h"

#include <QApplication>
#include <QInputDevice>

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
