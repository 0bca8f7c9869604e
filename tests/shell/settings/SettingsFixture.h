#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "WidgetTexts.h"
#include "shell/settings/SettingsView.h"
#include "shell/settings/StudioSettingsPanes.h"

namespace qm::test {

// The settings window over the model fixture, with a fake folder panel, main window, import and
// browser that record how they were used.
struct SettingsFixture {
    SettingsFixture() { kitApplication(); }
    ~SettingsFixture() { view.reset(); }

    SettingsContext context() {
        return SettingsContext{
            f.settings,
            [this](const std::filesystem::path& start) {
                panelStarts.push_back(start);
                return panelAnswer;
            },
            [this] {
                ++mainWindowForwarded;
                guideAskedForWhenForwarded = f.model && f.model->settings().showOnboarding();
            },
            importScenes,
            {},
            [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            },
        };
    }

    SettingsView& open() {
        AppModel& model = f.model ? *f.model : f.build();
        view = std::make_unique<SettingsView>(studioSettingsPanes(model, context()));
        return *view;
    }

    // Makes the tab that holds `pane` the current one.
    void showPane(const QWidget* pane) {
        for (int i = 0; i < view->count(); ++i)
            if (view->widget(i)->isAncestorOf(pane)) view->setCurrentIndex(i);
    }

    // Lets queued work and posted events run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            f.queue.runDue();
            QCoreApplication::processEvents();
        }
    }

    AppModelFixture f;
    std::optional<std::filesystem::path> panelAnswer;
    std::vector<std::filesystem::path> panelStarts;
    int mainWindowForwarded = 0;
    bool guideAskedForWhenForwarded = false;
    std::function<void()> importScenes;
    std::vector<QUrl> opened;
    std::unique_ptr<SettingsView> view;
};

}  // namespace qm::test
