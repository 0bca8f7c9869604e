#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <cstdint>
#include <memory>
#include <string>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "app/CompanionAudioDevices.h"
#include "shell/MenuBarControls.h"
#include "shell/QuillmarrowApp.h"

namespace qm::test {

// The tray menu over the shell's own model and mini panel; the rest outside the process is
// the model fixture's. Call `launch()` once the fixture is set up.
class TrayFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { kitApplication(); }
    ~TrayFixture() override {
        controls.reset();
        app.reset();
    }

    void launch() {
        f.ports.miniMode.reset();  // the shell makes the real one
        // With the companion devices in place no offer to install them waits on the window.
        std::uint32_t id = 100;
        for (const CompanionAudioDevice& device : kCompanionAudioDevices) {
            f.audio.backend.outputs.push_back(
                {id++, std::string(device.description), std::string(device.uid), 48000});
        }
        app = std::make_unique<QuillmarrowApp>(f.environment(), placeholderSlots());
        controls = app->makeMenuBarControls();
    }
    AppModel& model() { return app->model(); }

    QAction* action(const QString& text) {
        for (QAction* a : controls->menu().actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Chooses an item as the operator would; the menu is rebuilt once the command is done.
    void choose(const QString& text) {
        QAction* item = action(text);
        ASSERT_TRUE(item) << text.toStdString();
        ASSERT_TRUE(item->isEnabled()) << text.toStdString();
        item->trigger();
        QCoreApplication::processEvents();
    }

    AppModelFixture f;
    std::unique_ptr<QuillmarrowApp> app;
    std::unique_ptr<MenuBarControls> controls;
};

}  // namespace qm::test
