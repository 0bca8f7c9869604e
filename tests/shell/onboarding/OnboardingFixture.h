#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "app/ModelSettings.h"
#include "base/Settings.h"
#include "shell/onboarding/OnboardingView.h"
#include "shell/onboarding/StudioOnboardingPages.h"
#include "ui/main/MainWindowSheets.h"

namespace qm::test {

// The guide over the model fixture, with a fake folder panel that records where it started and
// answers `panelAnswer`; pages swap without a fade and the guide keeps its full size. The replay
// buffer starts off unless asked for, which spares each model its encoder.
struct OnboardingFixture {
    explicit OnboardingFixture(bool replay = false) {
        kitApplication();
        f.settings.setBool("Quillmarrow.replayEnabled", replay);
    }
    ~OnboardingFixture() {
        sheets.reset();
        window.reset();
        flushDeletes();
    }

    AppModel& model() { return f.model ? *f.model : f.build(); }

    FolderPanel folderPanel() {
        return [this](const std::filesystem::path& start) {
            panelStarts.push_back(start);
            return panelAnswer;
        };
    }

    OnboardingView* makeView(AppModel& m) {
        return new OnboardingView(m.settings(), f.settings,
                                  studioOnboardingPages(m, folderPanel(), f.queue),
                                  OnboardingView::Options{0, false});
    }

    // The main window's sheets over the model, as the shell presents the guide.
    void present() {
        AppModel& m = model();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        sheets = std::make_unique<MainWindowSheets>(
            MainWindowSheets::Requests{m.settings(), m.cues(), m.streamingController(),
                                       m.fireStore(), m.overlayStore()},
            *window, [this, &m]() -> QWidget* { return makeView(m); },
            MainWindowContext::CueEditorFactory{});
        QCoreApplication::processEvents();
    }
    QDialog* sheet() const { return sheets ? sheets->onboardingSheet() : nullptr; }
    OnboardingView* view() const {
        return sheet() ? sheet()->findChild<OnboardingView*>() : nullptr;
    }

    // What "preferences.json" holds for the flag.
    std::optional<bool> storedFlag() {
        Settings reread(f.data.path() / "preferences.json");
        return reread.boolValue(settings_key::onboardingDone);
    }

    static void flushDeletes() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            f.queue.runDue();
            QCoreApplication::processEvents();
        }
    }

    AppModelFixture f;
    std::optional<std::filesystem::path> panelAnswer;
    std::vector<std::filesystem::path> panelStarts;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<MainWindowSheets> sheets;
};

}  // namespace qm::test
