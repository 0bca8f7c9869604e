/*
 * Checks what the main view does just after it appears: it refreshes the devices, then offers to
 * install missing audio devices unless the first-start guide is shown. A test prepares the fake
 * back end and the saved settings, builds the model and then shows a view, in that order. The
 * start-up task waits for a turn of the event loop, so showView() processes events before anything
 * is checked. The last two tests cover the permission warning box, first inside the main view and
 * then over the settings alone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "MainWindowFixture.h"
#include "StudioSettingsFixture.h"
#include "app/CompanionAudioDevices.h"
#include "scene/BaseSource.h"
#include "ui/main/MainView.h"
#include "ui/main/MainWindowSheets.h"
#include "ui/main/MixerArea.h"
#include "ui/main/PermissionWarningBox.h"

namespace qm {
namespace {

// Reports success on start and captures nothing, for tests where only the kind of a source
// matters.
class StandInSource final : public BaseSource {
  public:
    using BaseSource::BaseSource;
    tl::expected<void, SourceError> start() override { return {}; }
    void stop() override {}
};

// Matches the shown text exactly. Callers click the result directly, so the box must have such a
// button.
QAbstractButton* button(QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

class StartupTask : public testing::Test {
  protected:
    // The flag is stored before the model is built, so that it is in place when the model starts.
    // With false the model asks for the guide, and no device alert comes up.
    void build(bool onboardingDone = true) {
        fixture.f.settings.setBool("Quillmarrow.onboardingDone", onboardingDone);
        model = &fixture.f.build();
    }

    // A new main view on screen, after its start-up task ran.
    MainView& showView() { return showView(fixture.context()); }
    // A second call builds the new view first and then destroys the old one, so a reference from
    // an earlier call ends there.
    MainView& showView(const MainWindowContext& context) {
        view = std::make_unique<MainView>(context);
        view->resize(1280, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        return *view;
    }

    // Lists the devices from the app's own table, so the uids match what it looks for. Ids count
    // up from 100 to keep them distinct. Call it before the view is shown.
    void installCompanionDevices() {
        std::uint32_t id = 100;
        for (const CompanionAudioDevice& device : kCompanionAudioDevices) {
            fixture.f.audio.backend.outputs.push_back(
                {id++, std::string(device.description), std::string(device.uid), 48000});
        }
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    // Declared last and so destroyed first, before the fixture that supplies its context.
    std::unique_ptr<MainView> view;
};

TEST_F(StartupTask, InstalledDevicesRaiseNoAlert) {
    installCompanionDevices();
    build();
    // Read after build(), so that scans made while the model starts do not count as the view's
    // own.
    const int scans = fixture.f.audio.backend.scans;
    EXPECT_EQ(showView().installAlert(), nullptr);
    EXPECT_TRUE(model->audioRouting().audioDriverInstalled());
    EXPECT_GT(fixture.f.audio.backend.scans, scans);  // the device refresh ran
}

TEST_F(StartupTask, MissingDevicesAreOfferedWithInstallAndLaterOnEveryNewView) {
    build();
    QMessageBox* alert = showView().installAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->windowTitle(), "Install Quillmarrow audio devices?");
    EXPECT_TRUE(alert->informativeText().startsWith("Quillmarrow adds two virtual audio devices"));
    EXPECT_FALSE(alert->informativeText().contains("macOS"));
    ASSERT_EQ(alert->buttons().size(), 2);
    button(*alert, "Later")->click();
    // A widget given to deleteLater() goes when its DeferredDelete event is delivered, which a
    // plain processEvents() outside a running event loop does not do. Sending it by hand lets the
    // next line see the alert gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->installAlert(), nullptr);
    EXPECT_TRUE(fixture.f.audio.backend.loaded.empty());

    // Hiding and showing the same view (mini mode) asks nothing again; a new view does.
    view->hide();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->installAlert(), nullptr);
    alert = showView().installAlert();
    ASSERT_TRUE(alert);
    button(*alert, "Install")->click();
    EXPECT_FALSE(fixture.f.audio.backend.loaded.empty());
}

// The offer is dropped, not put off: closing the guide does not bring it up in the same view.
TEST_F(StartupTask, WhileTheGuideShowsNoAlertIsOfferedNorAfterItCloses) {
    build(false);
    showView();
    ASSERT_TRUE(view->sheets()->onboardingSheet());
    EXPECT_EQ(view->installAlert(), nullptr);
    view->sheets()->onboardingSheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->settings().showOnboarding());
    EXPECT_EQ(view->installAlert(), nullptr);
}

TEST_F(StartupTask, WithoutAGuideAFirstStartOpensNothingAndOffersTheDevices) {
    build(false);
    ASSERT_TRUE(model->settings().showOnboarding());
    MainWindowContext context = fixture.context();
    // Emptied in this copy of the context only. With no guide to open, the request is cleared and
    // the device offer takes its turn.
    context.makeOnboardingView = {};
    showView(context);
    EXPECT_EQ(view->sheets()->onboardingSheet(), nullptr);
    EXPECT_FALSE(model->settings().showOnboarding());
    EXPECT_TRUE(view->installAlert());
    // The guide has not been seen: a later one still opens by itself.
    EXPECT_EQ(fixture.f.settings.boolValue("Quillmarrow.onboardingDone"), false);
    model->settings().setShowOnboarding(true);
    EXPECT_FALSE(model->settings().showOnboarding());
    EXPECT_EQ(view->sheets()->onboardingSheet(), nullptr);
}

// show() only queues the task, and the view is gone before the loop turns. The task must go with
// it; an unchanged scan count shows that it did not run.
TEST_F(StartupTask, AViewGoneBeforeItsTaskRunsLeavesTheModelAlone) {
    build();
    const int scans = fixture.f.audio.backend.scans;
    view = std::make_unique<MainView>(fixture.context());
    view->show();
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.f.audio.backend.scans, scans);
}

// The box needs two things at once: a permission that is missing and a source that depends on it.
// Registering the display is enough to bring it up, without another refresh.
TEST_F(StartupTask, TheWarningBoxShowsOnlyWhileTheShowLacksAPermission) {
    build();
    PermissionWarningBox& box = showView().mixerArea().warnings();
    EXPECT_FALSE(box.isVisible());
    fixture.f.screens.accessible = false;
    model->refreshDevices();
    EXPECT_FALSE(box.isVisible());  // no screen source yet
    model->library().registerSource(
        std::make_shared<StandInSource>("display:1", "Display 1", SourceKind::display));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.lines(),
              QStringList{QString::fromStdString(model->settings().permissionWarnings()[0])});
    EXPECT_EQ(box.settingsButton().text(), "Open Privacy Settings");
    box.settingsButton().click();
    fixture.f.screens.accessible = true;
    model->refreshDevices();
    EXPECT_FALSE(box.isVisible());
}

// On the settings alone: the box reads the warnings again each time the show changes.
TEST(PermissionWarningBoxOnSettings, ItsLinesFollowTheWarningsAtEachChangeOfTheShow) {
    test::kitApplication();
    test::StudioSettingsFixture f;
    // Holds the callback the box registers, so the test decides when the box hears of a change.
    // Declared before the box, it also outlives it.
    std::function<void()> showChanged;
    PermissionWarningBox box(f.build(), [&](QObject*, std::function<void()> changed) {
        showChanged = std::move(changed);
    });
    ASSERT_TRUE(showChanged);
    EXPECT_TRUE(box.isHidden());
    f.screenPermission = false;
    f.sources.push_back(std::make_shared<StandInSource>("window:7", "Notes", SourceKind::window));
    EXPECT_TRUE(box.isHidden());  // not told yet
    showChanged();
    EXPECT_FALSE(box.isHidden());
    EXPECT_EQ(box.lines(), QStringList{QString::fromStdString(f.studio->permissionWarnings()[0])});
    f.screenPermission = true;
    showChanged();
    EXPECT_TRUE(box.isHidden());
    EXPECT_TRUE(box.lines().isEmpty());
}

}  // namespace
}  // namespace qm
