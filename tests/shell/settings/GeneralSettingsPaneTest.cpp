/*
 * Runs the general settings pane through a table of edge cases, then checks its default folder
 * under a temporary home. For each case a fresh fixture is seeded, the settings view is opened and
 * shown, and the check works the widgets and compares them with the model. Many checks also flush
 * the pending saves and read the preferences file back, so they cover what a restart would find.
 * Seeding has to come before open(), because the model and the window read their state from then
 * on.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <functional>

#include "SettingsFixture.h"
#include "TempDir.h"
#include "app/MediaFolders.h"
#include "base/Settings.h"
#include "control/presenter/PresenterEngine.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "ui/kit/ElidedLabel.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for none) until the end of the scope.
class ScopedEnv {
  public:
    // Keeps the name pointer but copies the old value, because the string getenv returns may
    // change with the next setenv. The name must therefore outlive the object, as a literal does.
    // No value unsets the variable, which differs from setting it to an empty string.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Restores the earlier value, or removes the variable if there was none, so later tests in the
    // same process see the environment unchanged.
    ~ScopedEnv() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

// What is in "preferences.json" once every pending save is written.
Settings storedSettings(test::SettingsFixture& s) {
    // Saves are delayed, so without the flush the file could lag behind the model. Reading it into
    // a new Settings object checks the disk and not the model's memory.
    s.f.model->flushSaves();
    return Settings(s.f.data.path() / "preferences.json");
}

bool shows(const QWidget* widget, const SettingsView& view) { return widget->isVisibleTo(&view); }

// One row of the table. An empty "before" means there is nothing to seed, while "check" is called
// for every row.
struct Case {
    const char* name;
    std::function<void(test::SettingsFixture&)> before;  // ahead of the model and the window
    std::function<void(test::SettingsFixture&, GeneralSettingsPane&)> check;
};

const Case kCases[] = {
    {"defaults with an empty preferences file",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         EXPECT_EQ(pane.resolutionPicker()->currentText(), "1080p (1920×1080)");
         EXPECT_TRUE(pane.resolutionPicker()->isEnabled());
         EXPECT_FALSE(shows(pane.recordingLockLine(), *s.view));
         EXPECT_TRUE(pane.replayToggle()->isChecked());
         EXPECT_EQ(pane.lengthPicker()->currentText(), "60 seconds");
         EXPECT_TRUE(pane.lengthPicker()->isEnabled());
         EXPECT_EQ(pane.folderPath()->fullText().toStdString(),
                   s.f.model->recording().recordingsFolderURL().string());
         EXPECT_FALSE(shows(pane.useDefaultButton(), *s.view));
         EXPECT_EQ(pane.inkPicker()->currentText(), "Never (until cleared)");
         EXPECT_TRUE(pane.followToggle()->isChecked());
         // No import function was given to this fixture, so the button is not created at all. The
         // last case supplies one.
         EXPECT_EQ(pane.importButton(), nullptr);
     }},
    {"a recording locks the resolution until it stops",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         s.f.model->recording().toggleRecording();
         s.settle();
         ASSERT_TRUE(s.f.model->recording().isRecording());
         EXPECT_FALSE(pane.resolutionPicker()->isEnabled());
         EXPECT_TRUE(shows(pane.recordingLockLine(), *s.view));
         EXPECT_EQ(pane.recordingLockLine()->text(), "Stop recording to change.");
         s.f.model->recording().toggleRecording();
         // Stopping finishes later, so the test pumps until the recording is really over and only
         // then expects the lock to lift.
         ASSERT_TRUE(s.f.pumpUntil([&] { return !s.f.model->recording().isRecording(); }));
         EXPECT_TRUE(pane.resolutionPicker()->isEnabled());
         EXPECT_FALSE(shows(pane.recordingLockLine(), *s.view));
     }},
    {"replay off greys the length out and keeps it",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         // Index 3 is "5 minutes", stored as 300 seconds. Switching replay off disables the picker
         // but must leave both the text and the 300 alone.
         pane.lengthPicker()->setCurrentIndex(3);
         pane.replayToggle()->click();
         EXPECT_FALSE(s.f.model->settings().replayEnabled());
         EXPECT_FALSE(pane.lengthPicker()->isEnabled());
         EXPECT_TRUE(shows(pane.lengthPicker(), *s.view));
         EXPECT_EQ(pane.lengthPicker()->currentText(), "5 minutes");
         EXPECT_EQ(s.f.model->settings().replayDuration(), 300);
         pane.replayToggle()->click();
         EXPECT_TRUE(pane.lengthPicker()->isEnabled());
     }},
    {"lengths in seconds and ink in minutes reach the file",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         pane.lengthPicker()->setCurrentIndex(2);
         EXPECT_EQ(storedSettings(s).doubleValue("Quillmarrow.replayDuration"), 120);
         pane.lengthPicker()->setCurrentIndex(3);
         EXPECT_EQ(storedSettings(s).doubleValue("Quillmarrow.replayDuration"), 300);
         // Ink fade is stored in minutes, so "5 minutes" gives 5 here, while the same words in the
         // length picker give 300.
         pane.inkPicker()->setCurrentIndex(3);
         EXPECT_EQ(pane.inkPicker()->currentText(), "5 minutes");
         EXPECT_EQ(storedSettings(s).intValue("Quillmarrow.presenterInkFade"), 5);
         pane.resolutionPicker()->setCurrentIndex(1);
         EXPECT_EQ(storedSettings(s).stringValue("Quillmarrow.canvasSize"), "qhd1440");
     }},
    {"a stored value no picker offers shows no selection and is kept",
     [](test::SettingsFixture& s) {
         // Neither 45 seconds nor 7 minutes is among the choices, so both pickers have index -1.
         s.f.settings.setDouble("Quillmarrow.replayDuration", 45);
         s.f.settings.setInt("Quillmarrow.presenterInkFade", 7);
     },
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         EXPECT_EQ(pane.lengthPicker()->currentIndex(), -1);
         EXPECT_EQ(pane.inkPicker()->currentIndex(), -1);
         // Changes an unrelated setting to make the pane refresh. The empty selections must not be
         // written back over the stored 45 and 7.
         s.f.model->settings().setCanvasSize(CanvasSize::uhd4k);  // any refresh
         EXPECT_EQ(s.f.model->settings().replayDuration(), 45);
         EXPECT_EQ(s.f.model->settings().presenterInkFadeMinutes(), 7);
         EXPECT_EQ(storedSettings(s).doubleValue("Quillmarrow.replayDuration"), 45);
     }},
    {"a confirmed folder is stored and shown; a cancelled panel changes nothing",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         // Taken before any change, to compare with what "use default" brings back.
         const fs::path defaultFolder = s.f.model->recording().recordingsFolderURL();
         // What the fixture's folder panel will answer. panelStarts records the folder each panel
         // opened at, which is the one in use at that moment.
         s.panelAnswer = s.f.data.path() / "Takes";
         pane.changeFolderButton()->click();
         ASSERT_EQ(s.panelStarts.size(), 1u);
         EXPECT_EQ(s.panelStarts[0], defaultFolder);
         EXPECT_EQ(s.f.model->recording().recordingsFolderPath(),
                   (s.f.data.path() / "Takes").string());
         EXPECT_EQ(pane.folderPath()->fullText().toStdString(),
                   (s.f.data.path() / "Takes").string());
         EXPECT_TRUE(shows(pane.useDefaultButton(), *s.view));
         EXPECT_EQ(storedSettings(s).stringValue("Quillmarrow.recordingsFolder"),
                   (s.f.data.path() / "Takes").string());

         // No answer stands for a cancelled panel. It still opens at the chosen folder, and the
         // stored path stays as it was.
         s.panelAnswer.reset();
         pane.changeFolderButton()->click();
         EXPECT_EQ(s.panelStarts.back(), s.f.data.path() / "Takes");
         EXPECT_EQ(s.f.model->recording().recordingsFolderPath(),
                   (s.f.data.path() / "Takes").string());

         pane.useDefaultButton()->click();
         // An empty path is how "use the default" is stored, so the file holds no copy of the
         // default folder.
         EXPECT_EQ(s.f.model->recording().recordingsFolderPath(), "");
         EXPECT_EQ(storedSettings(s).stringValue("Quillmarrow.recordingsFolder"), "");
         EXPECT_EQ(pane.folderPath()->fullText().toStdString(), defaultFolder.string());
         EXPECT_FALSE(shows(pane.useDefaultButton(), *s.view));
     }},
    {"a folder under a plain file is stored while the default is shown",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         // A directory cannot be created beneath a regular file, so the chosen path is unusable.
         // The choice stays stored, the pane shows the default folder instead, and the button for
         // dropping the choice is offered.
         test::writeFile(s.f.data.path() / "plain", "not a folder");
         const fs::path chosen = s.f.data.path() / "plain" / "Takes";
         s.panelAnswer = chosen;
         pane.changeFolderButton()->click();
         EXPECT_EQ(s.f.model->recording().recordingsFolderPath(), chosen.string());
         EXPECT_EQ(pane.folderPath()->fullText().toStdString(), recordingsFolder({}).string());
         EXPECT_TRUE(shows(pane.useDefaultButton(), *s.view));
     }},
    {"zoom follows off is written, announced once and kept",
     {},
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         int announced = 0;
         QObject::connect(&s.f.model->presenting().presenter(), &PresenterEngine::changed,
                          [&] { ++announced; });
         pane.followToggle()->click();
         // Exactly one signal for one click: a second would mean that refreshing the box had set
         // the value again.
         EXPECT_EQ(announced, 1);
         EXPECT_FALSE(pane.followToggle()->isChecked());
         EXPECT_EQ(storedSettings(s).boolValue("Quillmarrow.presenterFollow"), false);
         // The view goes before the model it shows. Building again then reads the file flushed
         // just above, as a restart would.
         s.view.reset();
         s.f.model.reset();
         s.f.build();
         auto& reopened = *s.open().general();
         EXPECT_FALSE(reopened.followToggle()->isChecked());
     }},
    {"the setup wizard comes back without touching the finished flag",
     [](test::SettingsFixture& s) { s.f.settings.setBool("Quillmarrow.onboardingDone", true); },
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         ASSERT_FALSE(s.f.model->settings().showOnboarding());
         EXPECT_EQ(pane.wizardButton()->text(), "Launch Setup Wizard…");
         pane.wizardButton()->click();
         EXPECT_TRUE(s.f.model->settings().showOnboarding());
         EXPECT_EQ(s.mainWindowForwarded, 1);
         // The window comes forward before the guide's sheet opens over it.
         EXPECT_FALSE(s.guideAskedForWhenForwarded);
         // The guide is shown by a state of its own: the stored flag stays true, so the next start
         // does not count as a first one.
         EXPECT_EQ(storedSettings(s).boolValue("Quillmarrow.onboardingDone"), true);
     }},
    {"with an import the button runs it once",
     [](test::SettingsFixture& s) {
         s.importScenes = [&s] { s.opened.push_back(QUrl("import:")); };
     },
     [](test::SettingsFixture& s, GeneralSettingsPane& pane) {
         ASSERT_TRUE(pane.importButton());
         EXPECT_EQ(pane.importButton()->text(), "Import from OBS…");
         pane.importButton()->click();
         EXPECT_EQ(s.opened, std::vector<QUrl>{QUrl("import:")});
     }},
};

TEST(GeneralSettingsPane, EdgeCases) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps one case's settings and files out of the next.
        test::SettingsFixture s;
        if (c.before) c.before(s);
        SettingsView& view = s.open();
        view.show();
        c.check(s, *s.view->general());
        // A fatal assertion inside a check leaves only that lambda, so the loop has to look for it
        // and stop. The trace above names the failing case.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The default folder as the operator reads it: under the home folder, written with "~".
TEST(GeneralSettingsPane, TheHelpLineNamesTheRealDefaultFolder) {
    // Declared first so that the directory outlives the fixture and the variables pointing into
    // it.
    test::TempDir home;
    test::SettingsFixture s;
    // The variables are set after the fixture is made but before open(), which is when the default
    // folder is worked out. XDG_CONFIG_HOME points into the temporary home as well, to keep the
    // machine's own configuration out of the result.
    const ScopedEnv homeEnv("HOME", home.path().string());
    const ScopedEnv media("QUILLMARROW_MEDIA_DIR", std::nullopt);
    const ScopedEnv config("XDG_CONFIG_HOME", (home.path() / ".config").string());
    s.open();
    EXPECT_EQ(s.view->general()->folderHelp()->text(),
              "Where recordings, screenshots and ISO tracks are written. The default is "
              "~/Videos/Quillmarrow.");
    EXPECT_EQ(s.view->general()->folderPath()->fullText().toStdString(),
              (home.path() / "Videos" / "Quillmarrow").string());
    // Opening the settings has also created the folder, not just named it.
    EXPECT_TRUE(fs::is_directory(home.path() / "Videos" / "Quillmarrow"));
}

}  // namespace
}  // namespace qm
