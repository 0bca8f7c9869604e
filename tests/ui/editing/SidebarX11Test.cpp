/*
 * Drives the add-source menu against a private X server and follows a menu click through to
 * captured pixels. The fixture starts the server, maps one window, gives the model a capture
 * backend on that display and then builds the menu. Each test triggers an entry, waits for the new
 * layer's source to hold a frame, and compares the source's target and picture with the known
 * screen or window. The model's queue is drained by hand, both while waiting and in teardown.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "KitApplication.h"
#include "ModelSidebarStudio.h"
#include "WaitUntil.h"
#include "X11TestWindows.h"
#include "XvfbServer.h"
#include "platform/capture/X11ScreenCaptureBackend.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/AddSourceMenu.h"
#include "ui/panels/ClipStillCache.h"

namespace qm {
namespace {

// The entry that shows `text` (mnemonic markers taken out).
QAction* entry(const QMenu& menu, const QString& text) {
    // Qt derives iconText from the text when none is set, dropping single ampersands and turning a
    // doubled one into a plain "&". A window title can therefore be looked up as the user reads
    // it.
    for (QAction* action : menu.actions())
        if (action->iconText() == text) return action;
    return nullptr;
}

// The add menu over a model whose screen capture is a real X server with one mapped window.
class SidebarX11 : public testing::Test {
  protected:
    void SetUp() override {
        // A skip or a failed assertion here still leads to TearDown, which is why that checks
        // model for null.
        if (!test::isInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        test::kitApplication();
        xvfb = std::make_unique<test::XvfbServer>();
        ASSERT_TRUE(xvfb->isRunning()) << "Xvfb did not start";
        windows = std::make_unique<test::X11TestWindows>(xvfb->display());
        ASSERT_TRUE(windows->isConnected());
        notes = windows->create({.x = 100,
                                 .y = 80,
                                 .width = 320,
                                 .height = 200,
                                 .rgb = 0x00ff00,
                                 .title = "Notes & Plans"});
        // The window has to be on the server before the devices are refreshed and the menu is
        // built, or the menu would have no entry for it.
        windows->sync();
        x11 = std::make_unique<X11ScreenCaptureBackend>(xvfb->display());
        // The backend goes in before build(), which creates the model; the fixture gets a bare
        // pointer and x11 keeps ownership.
        f.screenBackend = x11.get();
        f.build();
        model = f.model.get();
        model->refreshDevices();
        menu = std::make_unique<AddSourceMenu>(test::addSourceStudio(*model), model->switcher(),
                                               clipStills);
    }

    void TearDown() override {
        if (model) {
            // Loops over a copy of the source list, because removeSource changes the library while
            // the loop runs.
            for (const auto& source : std::vector(model->library().sources()))
                model->library().removeSource(source);
            // Runs what the removals queued while the backend and the X server are still alive.
            f.queue.runDue();
        }
    }

    // The source behind the newest Preview layer, once it has a picture.
    std::shared_ptr<ScreenCaptureSource> capturedByNewestLayer() {
        // New layers are appended, so the last one belongs to the entry just triggered.
        const auto& layers = model->switcher().previewScene().layers;
        if (layers.empty()) return nullptr;
        auto source = std::dynamic_pointer_cast<ScreenCaptureSource>(
            model->library().sourceWithID(layers.back().sourceID));
        if (!source) return nullptr;
        // The queue is run on each poll, since work posted to it would otherwise stay pending and
        // no frame might arrive.
        EXPECT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return source->latestFrame().has_value();
        }));
        return source;
    }

    // Members are destroyed in reverse order: the menu goes before the model it uses, the model
    // before its backend, and the backend before the X server. Keep this order when adding
    // members.
    std::unique_ptr<test::XvfbServer> xvfb;
    std::unique_ptr<test::X11TestWindows> windows;
    std::unique_ptr<X11ScreenCaptureBackend> x11;
    xcb_window_t notes = 0;
    test::AppModelFixture f;
    AppModel* model = nullptr;
    ClipStillCache clipStills;
    std::unique_ptr<AddSourceMenu> menu;
};

TEST_F(SidebarX11, TheDisplayEntryNamesTheScreenAndAddsADisplayCapture) {
    QMenu* displays = entry(*menu, "Display")->menu();
    ASSERT_EQ(displays->actions().size(), 1);
    const QString title = displays->actions()[0]->text();
    EXPECT_TRUE(title.startsWith("Display ")) << title.toStdString();
    EXPECT_TRUE(title.endsWith(" (1920×1080)")) << title.toStdString();

    displays->actions()[0]->trigger();
    const auto source = capturedByNewestLayer();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind(), SourceKind::display);
    ASSERT_TRUE(std::holds_alternative<DisplayCaptureTarget>(source->target()));
    const Frame frame = *source->latestFrame();
    // Exact equality works because 1920/1080 and 16/9 are the same ratio and round to the same
    // double. The cast comes first, as integer division would give 1.
    EXPECT_EQ(double(frame.pixelBuffer->width()) / frame.pixelBuffer->height(), 16.0 / 9);
    EXPECT_EQ(model->switcher().selectedLayerID(),
              model->switcher().previewScene().layers.back().id);
}

TEST_F(SidebarX11, AMappedWindowKeepsItsTitleWithTheAmpersandAndIsCaptured) {
    QMenu* windowMenu = entry(*menu, "Window")->menu();
    QAction* notesEntry = entry(*windowMenu, "Notes & Plans");
    ASSERT_TRUE(notesEntry) << "windows offered: " << windowMenu->actions().size();
    notesEntry->trigger();
    const auto source = capturedByNewestLayer();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind(), SourceKind::window);
    const auto* target = std::get_if<WindowCaptureTarget>(&source->target());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->window.windowID, notes);
    // The doubled ampersand a menu needs must not leak into the source's name.
    EXPECT_EQ(model->library().displayNameForSource(source->id()), "Notes & Plans");
    // The window's own green, not the desktop around it.
    const Frame frame = *source->latestFrame();
    // Four bytes per pixel: in a 320 by 200 frame this is row 100, byte 640. Halving the width
    // before multiplying keeps the pointer on the start of a pixel.
    const std::uint8_t* centre = frame.pixelBuffer->row(frame.pixelBuffer->height() / 2) +
                                 4 * (frame.pixelBuffer->width() / 2);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[2], 60);
}

}  // namespace
}  // namespace qm
