/*
 * Checks the status page as widgets over the real model, from the model's facts through the tab to
 * the labels and dots on screen. The tab rebuilds its rows some time after a change, so a test
 * changes the model, calls settle() and only then reads the rows. Engine states are set directly
 * and the clocks are the fixture's, so no stream is started and times come out exact. One test
 * also compares the whole page with a stored image.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "WaitUntil.h"
#include "audio/AudioMixerEngine.h"
#include "base/ReferenceDate.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"
#include "ui/main/AudioHealthSection.h"
#include "ui/main/StatusFactsSource.h"
#include "ui/main/StatusRowView.h"
#include "ui/main/StatusTab.h"
#include "ui/main/StreamStatusSection.h"

namespace qm {
namespace {

// Lets the coalesced rebuilds run and their new rows show.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// isVisibleTo() leaves out labels hidden inside the widget, so a text that exists but is not shown
// does not count as found.
QStringList labelsIn(const QWidget& widget) {
    QStringList texts;
    for (auto* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

class StatusTabTest : public testing::Test {
  protected:
    void SetUp() override {
        model = &fixture.f.build();
        // Made after the model it reads, and before any tab, which takes it by reference.
        facts = std::make_unique<ModelStatusFacts>(statusFactsStudio(*model));
    }

    std::unique_ptr<StatusTab> makeTab() {
        auto tab = std::make_unique<StatusTab>(
            *facts,
            StatusTab::Engines{model->audioMixer(), model->streaming(), model->streamStore(),
                               model->wallClock(), fixture.f.clock},
            nullptr);
        tab->resize(640, 720);
        tab->show();
        settle();
        return tab;
    }

    // The returned copy has the same id as the stored one, so tests use it to set the state of the
    // row. With no canvas given, the row shows 16:9.
    StreamDestination addDestination(const std::string& name, StreamPlatform platform,
                                     std::optional<StreamCanvas> canvas = std::nullopt) {
        StreamDestination d;
        d.name = name;
        d.platform = platform;
        d.serverURL = "rtmp://127.0.0.1:1/app";
        d.canvas = canvas;
        model->streamStore().add(d);
        return d;
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    // Declared after the fixture, so it is destroyed before the model it reads.
    std::unique_ptr<ModelStatusFacts> facts;
};

TEST_F(StatusTabTest, EmptyStatesAndTheModelsRows) {
    auto tab = makeTab();
    const auto rows = tab->rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0]->label()->text(), "Virtual camera");
    EXPECT_EQ(rows[0]->value()->text(), "Not installed");
    EXPECT_EQ(rows[0]->dot()->color(), themeColor(ThemeColor::grey));
    // Compared with the library's own count, so the test does not depend on how many sources the
    // model starts with.
    EXPECT_EQ(rows[4]->value()->text(), QString::number(model->library().sources().size()));
    // The stamp begins with the year, so this fails if the build time comes out as “unknown”.
    EXPECT_TRUE(tab->buildLabel()->text().startsWith("Build 20"));
    EXPECT_FALSE(tab->buildLabel()->toolTip().contains("Mac"));
    const auto texts = labelsIn(*tab);
    EXPECT_TRUE(texts.contains(AudioHealthSection::kEmptyText));
    EXPECT_TRUE(texts.contains(StreamStatusSection::kEmptyText));
    EXPECT_TRUE(tab->audioHealth()->rows().empty());
    EXPECT_TRUE(tab->streams()->rows().empty());
}

TEST_F(StatusTabTest, TheRecordingRowFollowsALoopCapture) {
    auto tab = makeTab();
    // Fetches the row at each use, since a rebuild may replace the widgets.
    auto recordingRow = [&] { return tab->rows()[5]; };
    ASSERT_EQ(recordingRow()->label()->text(), "Recording");
    model->recording().captureLoop(5);
    ASSERT_TRUE(model->recording().isCapturingLoop());
    settle();
    EXPECT_EQ(recordingRow()->value()->text(), "Capturing loop…");
    EXPECT_EQ(recordingRow()->dot()->color(), themeColor(ThemeColor::green));
    fixture.f.queue.advance(5);
    // The five seconds pass at once on the manual queue, but the capture need not be over by then.
    // The poll keeps running due work until it is.
    ASSERT_TRUE(test::waitUntil([&] {
        fixture.f.queue.runDue();
        return !model->recording().isCapturingLoop();
    }));
    settle();
    EXPECT_EQ(recordingRow()->dot()->color(), themeColor(ThemeColor::grey));
}

TEST_F(StatusTabTest, StreamsFollowTheEngineAndGolden) {
    const auto idle = addDestination("Twitch main", StreamPlatform::twitch);
    const auto live = addDestination("Phone", StreamPlatform::tiktok, StreamCanvas::vertical);
    const auto failed = addDestination("Backup", StreamPlatform::custom);
    auto tab = makeTab();
    // The start lies 75 × 60 + 3 = 4503 s before the fixture's wall clock, so the row reads 75:03
    // on each run and the image below stays the same.
    model->streaming().setState(
        live.id, StreamState::live(timeFromReferenceDate(fixture.f.wall.now() - (75 * 60 + 3))));
    model->streaming().setState(failed.id, StreamState::error("Server refused the key"));
    settle();
    auto rows = tab->streams()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->value()->text(), "Twitch");
    EXPECT_EQ(rows[1]->value()->text(), "LIVE · 75:03");
    EXPECT_EQ(rows[1]->findChild<QLabel*>("CanvasLabel")->text(), "9:16");
    EXPECT_EQ(rows[2]->value()->text(), "Server refused the key");
    EXPECT_EQ(rows[2]->dot()->color(), themeColor(ThemeColor::orange));
    EXPECT_EQ(rows[2]->findChild<QLabel*>("CanvasLabel")->text(), "16:9");
    (void)idle;

    // The stamp changes with every build; the golden shows the page around it.
    tab->buildLabel()->setText("Build 2026-01-01 00:00");
    EXPECT_TRUE(test::matchesGolden(tab->grab().toImage(), "status-page"));

    // Set after the image is taken, which therefore shows the elapsed time. With figures present,
    // they take its place in the row.
    model->streaming().health().setHealth({{live.id, StreamHealth{6000, 30, 0}}});
    settle();
    EXPECT_EQ(tab->streams()->rows()[1]->value()->text(), "6.0 Mbps · 30 fps");
}

TEST_F(StatusTabTest, RestartAudioRebuildsAndQuietsConfigurationChangesForASecond) {
    auto tab = makeTab();
    AudioMixerEngine& mixer = model->audioMixer();
    const int before = mixer.rebuildCount();
    // Moves the clock off its starting value, so the limit checked below has to be counted from
    // the moment of the click.
    fixture.f.clock.advance(5);
    QTest::mouseClick(tab->audioHealth()->restartButton(), Qt::LeftButton);
    EXPECT_EQ(mixer.rebuildCount(), before + 1);
    EXPECT_DOUBLE_EQ(mixer.suppressConfigChangesUntil(), fixture.f.clock.now() + 1.0);
    // No time has passed since the restart, so this change falls within the quiet second and is
    // ignored. After 1.5 s the limit of 1.0 s is behind, and the same call leaves a rebuild
    // pending.
    mixer.handleConfigurationChange();
    EXPECT_FALSE(mixer.rebuildPending());
    fixture.f.clock.advance(1.5);
    mixer.handleConfigurationChange();
    EXPECT_TRUE(mixer.rebuildPending());
}

}  // namespace
}  // namespace qm
