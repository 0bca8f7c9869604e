/*
 * Drives the soundboard page with clicks, menu actions and search text, and checks what the real
 * model, sound store and mixer do in answer. SetUp() waits until the built-in sounds are in the
 * store and adds three more, so each test starts from the same library. Tests find a pad by the
 * name it shows and look it up again after a change instead of holding on to it. Sounds reach
 * their end only as a test advances the fixture's queue, so nothing here waits in real time for
 * audio.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "WaitUntil.h"
#include "audio/AudioMixerEngine.h"
#include "media/SFXStore.h"
#include "media/SFXSynth.h"
#include "ui/main/WorkspacePage.h"
#include "ui/panels/SoundPad.h"
#include "ui/panels/SoundboardTab.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// One processEvents() call need not deliver events posted while it runs, so three rounds let an
// update that queues another one finish before a test looks.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The real model and engine on manual clocks, its library holding the fifteen starters, a
// voice, a music bed and one imported effect.
class SoundboardTabTest : public testing::Test {
  protected:
    void SetUp() override {
        // `chosen` is read at each call, so a test can fill it after the model is built. Left
        // empty, it acts as a panel closed without a file.
        fixture.f.ports.openPanel = [this](const OpenPanelRequest&) { return chosen; };
        model = &fixture.f.build();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // The wait has to drive the manual queue itself, because due work there runs only
                // on request. It ends when the whole set is in, which the later counts of presets
                // plus three rest on.
                fixture.f.queue.runDue();
                return builtins() == SFXSynth::presets().size();
            },
            std::chrono::seconds(60)));
        // The generated pair lands under Voices and Music, while the imported Zap joins the
        // starters under Sound effects.
        store().appendGenerated(generated("Welcome Back", SFXCategory::voice));
        store().appendGenerated(generated("Intro Theme", SFXCategory::music));
        ASSERT_TRUE(store().importSound(writeSound("Zap.wav")));
    }

    SFXStore& store() { return model->sfxStore(); }
    std::size_t builtins() {
        return std::size_t(std::count_if(store().sounds().begin(), store().sounds().end(),
                                         [](const SFXItem& s) { return s.builtin; }));
    }
    // Renders the first preset to a real WAV, so that an import has valid audio to read. An
    // imported sound is named after its file: Zap.wav gives the pad “Zap”.
    fs::path writeSound(const std::string& name) {
        const fs::path path = fixture.f.data.path() / name;
        const auto& preset = SFXSynth::presets()[0];
        EXPECT_TRUE(SFXSynth::writeWAV(preset.name, preset.make, path));
        return path;
    }
    // Moves the WAV into the store's folder before the item is handed over, since the item carries
    // only a bare file name. This form of fs::rename throws on failure, which fails the test here
    // rather than at a later click.
    SFXItem generated(const char* name, SFXCategory category) {
        const std::string file = std::string("gen-") + name + ".wav";
        writeSound(file);
        fs::rename(fixture.f.data.path() / file, store().dir() / file);
        return {Uuid::generate(), name, file, false, category};
    }
    // The caller owns the tab as a local of the test body, so it is destroyed before the fixture
    // and the model it works on.
    std::unique_ptr<SoundboardTab> makeTab() {
        auto tab = std::make_unique<SoundboardTab>(model->sounds(), store(), model->audioMixer());
        tab->resize(640, 900);
        tab->show();
        settle();
        return tab;
    }
    // Compares the whole name, blanks included, and gives null when no pad bears it; tests use
    // that null to show that a sound is gone.
    SoundPad* pad(SoundboardTab& tab, const std::string& name) {
        for (auto* p : tab.pads())
            if (p->sound().name == name) return p;
        return nullptr;
    }
    // Reads the menu without popping it up. The named pad has to exist, since the lookup is
    // dereferenced as it comes.
    QStringList menuEntries(SoundboardTab& tab, const std::string& name) {
        QStringList entries;
        const auto menu = tab.makeMenu(pad(tab, name)->sound());
        for (QAction* action : menu->actions()) entries << action->text();
        return entries;
    }
    // Goes through the real dialog, then presses Rename or rejects it. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void rename(SoundboardTab& tab, const std::string& name, const QString& text, bool confirm) {
        const auto menu = tab.makeMenu(pad(tab, name)->sound());
        menu->actions()[0]->trigger();
        QDialog* alert = tab.renameAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowTitle(), "Rename sound");
        auto* field = alert->findChild<QLineEdit*>("Name");
        EXPECT_EQ(field->text(), QString::fromStdString(name));
        field->setText(text);
        auto* buttons = alert->findChild<QDialogButtonBox*>();
        QPushButton* rename = nullptr;
        for (auto* b : buttons->buttons())
            if (b->text() == "Rename") rename = qobject_cast<QPushButton*>(b);
        ASSERT_TRUE(rename);
        if (confirm)
            rename->click();
        else
            alert->reject();
        // Either way out must end the rename at once, before events run; settle() then lets the
        // pads take up the new name.
        EXPECT_FALSE(tab.renamingID());
        settle();
    }

    test::MainWindowFixture fixture;
    // Set in SetUp() from the reference that build() returns; not deleted here.
    AppModel* model = nullptr;
    std::vector<fs::path> chosen;
};

TEST_F(SoundboardTabTest, SectionsBadgesAndMenusFollowTheLibraryAndTheFilter) {
    auto tab = makeTab();
    EXPECT_EQ(tab->sectionTitles(), (QStringList{"Voices", "Music", "Sound effects"}));
    EXPECT_EQ(tab->pads().size(), SFXSynth::presets().size() + 3);
    EXPECT_EQ(tab->pads().back()->sound().name, "Zap");  // after the starters
    EXPECT_FALSE(tab->emptyLine());
    // Built-in sounds cannot be deleted, so they have neither the badge nor the Delete entry; an
    // imported one has both.
    EXPECT_FALSE(pad(*tab, "Ding")->deleteBadge());
    ASSERT_TRUE(pad(*tab, "Zap")->deleteBadge());
    EXPECT_EQ(pad(*tab, "Zap")->deleteBadge()->toolTip(), "Delete");
    EXPECT_EQ(menuEntries(*tab, "Ding"), QStringList{"Rename…"});
    EXPECT_EQ(menuEntries(*tab, "Zap"), (QStringList{"Rename…", "Delete"}));

    // Case and the leading blank do not count, so this finds “Welcome Back”. Music loses its
    // heading with its last match, but Sound effects keeps its own, as the place for the line that
    // says nothing was found.
    tab->searchField()->setText(" WELC");
    EXPECT_EQ(tab->sectionTitles(), (QStringList{"Voices", "Sound effects"}));
    ASSERT_EQ(tab->pads().size(), 1u);
    tab->searchField()->setText("nothing like it ");
    EXPECT_EQ(tab->sectionTitles(), QStringList{"Sound effects"});
    ASSERT_TRUE(tab->emptyLine());
    EXPECT_EQ(tab->emptyLine()->text(), "No sounds match “nothing like it ”.");
    tab->searchField()->clear();
    EXPECT_EQ(tab->pads().size(), SFXSynth::presets().size() + 3);

    // The badge deletes the imported sound and its file at once.
    const fs::path file = store().dir() / pad(*tab, "Zap")->sound().fileName;
    // The path was taken before the click, because the pad that gives it is gone afterwards.
    // Checking the file first keeps the last line from passing for one that never existed.
    ASSERT_TRUE(fs::exists(file));
    QTest::mouseClick(pad(*tab, "Zap")->deleteBadge(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(pad(*tab, "Zap"));
    EXPECT_FALSE(fs::exists(file));
}

// The steps build on each other: a blank name and a cancel must both leave “Ding” in place, or the
// next step finds no pad to rename.
TEST_F(SoundboardTabTest, RenamesIgnoreBlankNamesAndCancels) {
    auto tab = makeTab();
    rename(*tab, "Ding", "  \t", true);
    EXPECT_TRUE(pad(*tab, "Ding"));
    rename(*tab, "Ding", "Big Ding", false);
    EXPECT_TRUE(pad(*tab, "Ding"));
    rename(*tab, "Ding", " Big Ding", true);  // built-ins may be renamed; stored as typed
    EXPECT_FALSE(pad(*tab, "Ding"));
    EXPECT_TRUE(pad(*tab, " Big Ding"));
}

TEST_F(SoundboardTabTest, APadPlaysStopEndsItAndAFinishedSoundDisablesStop) {
    auto tab = makeTab();
    AudioMixerEngine& mixer = model->audioMixer();
    EXPECT_FALSE(tab->stopButton()->isEnabled());
    QTest::mouseClick(pad(*tab, "Zap"), Qt::LeftButton);
    EXPECT_TRUE(mixer.sfxPlaying());
    EXPECT_TRUE(tab->stopButton()->isEnabled());
    EXPECT_EQ(model->sounds().nowPlayingSFXID(), pad(*tab, "Zap")->sound().id);
    // No output is chosen: it plays all the same, and the operator is told where to listen.
    EXPECT_EQ(model->messageLog().lines().back(), SoundEffects::kSoundOutputHint);

    QTest::mouseClick(tab->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(mixer.sfxPlaying());
    EXPECT_FALSE(tab->stopButton()->isEnabled());

    QTest::mouseClick(pad(*tab, "Ding"), Qt::LeftButton);
    EXPECT_TRUE(tab->stopButton()->isEnabled());
    // Ten seconds outlast the sound, so it ends by itself. No settle() follows: the button has to
    // be disabled by the time the queue has advanced.
    fixture.f.queue.advance(10);
    EXPECT_FALSE(mixer.sfxPlaying());
    EXPECT_FALSE(tab->stopButton()->isEnabled());
}

// A second click starts the sound over; Stop on the page ends it and clears the model's
// now-playing sound, except that a deck tile's loop starts over instead.
TEST_F(SoundboardTabTest, ASecondClickRestartsAndStopStartsADeckLoopOver) {
    auto tab = makeTab();
    AudioMixerEngine& mixer = model->audioMixer();
    auto& queue = fixture.f.queue;
    // Moves in steps of 0.05 s and returns early once nothing plays, so it may cover less time
    // than asked.
    const auto playFor = [&](double seconds) {
        for (double t = 0; t < seconds && mixer.sfxPlaying(); t += 0.05) queue.advance(0.05);
    };
    QTest::mouseClick(pad(*tab, "Ding"), Qt::LeftButton);
    // Measures the sound on the manual clock instead of assuming a length. The cap of 30 s ends
    // the loop for a sound that never stops, and the ASSERT then fails.
    double length = 0;
    for (; mixer.sfxPlaying() && length < 30; length += 0.05) queue.advance(0.05);
    ASSERT_FALSE(mixer.sfxPlaying());
    ASSERT_GT(length, 0.2);

    QTest::mouseClick(pad(*tab, "Ding"), Qt::LeftButton);
    // For a 1 s sound the second click comes at 0.6 s and the check at 1.2 s: the first start
    // would have ended at 1 s, the second runs until 1.6 s.
    playFor(length * 0.6);
    QTest::mouseClick(pad(*tab, "Ding"), Qt::LeftButton);
    playFor(length * 0.6);
    EXPECT_TRUE(mixer.sfxPlaying());  // past the first click's end
    playFor(length);
    EXPECT_FALSE(mixer.sfxPlaying());
    queue.runDue();
    EXPECT_FALSE(model->sounds().nowPlayingSFXID());

    // No time passes between the two clicks, so it is Stop and not the sound's own end that clears
    // the state.
    QTest::mouseClick(pad(*tab, "Applause"), Qt::LeftButton);
    QTest::mouseClick(tab->stopButton(), Qt::LeftButton);
    queue.runDue();
    EXPECT_FALSE(mixer.sfxPlaying());
    EXPECT_FALSE(model->sounds().nowPlayingSFXID());

    const Uuid looped = pad(*tab, "Zap")->sound().id;
    // Started from the model as a loop, not by a pad. The page's Stop still acts on it, but the
    // same sound must be playing again afterwards.
    model->sounds().playSoundTile(looped, SoundTileMode::loop);
    ASSERT_TRUE(mixer.sfxPlaying());
    QTest::mouseClick(tab->stopButton(), Qt::LeftButton);
    queue.runDue();
    settle();
    EXPECT_TRUE(mixer.sfxPlaying());
    EXPECT_TRUE(tab->stopButton()->isEnabled());
    EXPECT_EQ(model->sounds().nowPlayingSFXID(), looped);
    model->sounds().stopSounds();
}

TEST_F(SoundboardTabTest, AddSoundImportsThroughTheModel) {
    auto tab = makeTab();
    // Only the first of the two files exists. The missing one must be reported without holding
    // back the import of the other.
    chosen = {writeSound("Boing.wav"), fixture.f.data.path() / "bad.wav"};
    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(pad(*tab, "Boing"));
    EXPECT_EQ(pad(*tab, "Boing")->symbolLabel()->pixmap().isNull(), false);
    EXPECT_EQ(model->messageLog().lines().back(), "Couldn't import sound “bad.wav”.");
}

// Built by the workspace's own factory, so the image covers the page as the window shows it. The
// size is fixed because grab() renders the widget at its current size.
TEST_F(SoundboardTabTest, AudioPageGolden) {
    std::unique_ptr<QWidget> page(makeWorkspacePage(WorkspaceTab::audio, fixture.context()));
    page->resize(760, 1100);
    page->show();
    settle();
    EXPECT_TRUE(test::matchesGolden(page->grab().toImage(), "audio-page"));
}

}  // namespace
}  // namespace qm
