#include "KitApplication.h"

#include <QApplication>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm::test {

QApplication& kitApplication() {
    static int argc = 1;
    static char name[] = "ui_kit_tests";
    static char* argv[] = {name, nullptr};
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
