#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "KitApplication.h"
#include "TempDir.h"
#include "base/Settings.h"
#include "ui/kit/WindowFrameAutosave.h"

namespace qm {
namespace {

// Without a stored frame the window opens at its default size, shrunk to fit the screen but
// never below its minimum.
TEST(WindowFrameAutosaveTest, AFirstStartFitsTheDefaultSizeToTheScreenAboveTheMinimum) {
    test::kitApplication();
    test::TempDir dir;
    Settings settings(dir / "preferences.json");
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Case {
        const char* name;
        QSize defaultSize;
        QSize minimum;
        QSize expected;
    };
    const Case cases[] = {
        {"fits", room - QSize(100, 100), {100, 100}, room - QSize(100, 100)},
        {"larger than the screen", room + QSize(500, 300), {100, 100}, room},
        {"minimum above the screen", room + QSize(500, 300), room + QSize(20, 10),
         room + QSize(20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setMinimumSize(c.minimum);
        new WindowFrameAutosave(window, settings, c.name, c.defaultSize);
        EXPECT_EQ(window.size(), c.expected);
    }
}

}  // namespace
}  // namespace qm
