#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "ai/AIUsageStore.h"
#include "base/AppPaths.h"
#include "base/JsonFile.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "ui/panels/AIPanelRules.h"
#include "ui/panels/AIUsagePanel.h"

namespace qm {
namespace {

const QTimeZone kZone("Europe/Berlin");

double at(int year, int month, int day, int hour) {
    const QDateTime time(QDate(year, month, day), QTime(hour, 0), kZone);
    return double(time.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

AIUsageEvent videoEvent(double date, double cost) {
    AIUsageEvent event;
    event.date = date;
    event.kind = "video";
    event.model = "veo-3.1-fast-generate-preview";
    event.costOverride = cost;
    return event;
}

AIUsageEvent overlayEvent(double date) {
    AIUsageEvent event;
    event.date = date;
    event.kind = "overlay";
    event.model = "claude-sonnet-4";
    event.inputTokens = 1000;
    event.outputTokens = 2000;
    return event;
}

class AIUsagePanelTest : public testing::Test {
  protected:
    // Monday 2025-09-01, the first of a month and of a Monday-start week.
    AIUsagePanelTest() {
        test::kitApplication();
        const std::vector<AIUsageEvent> events{overlayEvent(at(2025, 8, 31, 23)),
                                               overlayEvent(at(2025, 9, 1, 8))};
        test::writeFile(applicationSupportFile("ai-usage.json"), Json(events).dump());
        store = std::make_unique<AIUsageStore>(settings, clock,
                                               AIUsageStore::Calendar{kZone, Qt::Monday});
        panel = std::make_unique<AIUsagePanel>(*store);
        panel->resize(440, panel->sizeHint().height());
        panel->show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    QStringList rows() const {
        return {panel->todayText()->text(), panel->weekText()->text(), panel->monthText()->text()};
    }

    test::ScopedDataDir data;
    Settings settings{data.path() / "preferences.json"};
    ManualWallClock clock{at(2025, 9, 1, 10)};
    std::unique_ptr<AIUsageStore> store;
    std::unique_ptr<AIUsagePanel> panel;
};

TEST_F(AIUsagePanelTest, OnTheFirstDayOfAWeekAndMonthTheRowsAgreeAndFollowTheStore) {
    const QString one =
        "1 gen · 3000 tok · $" + QString::number(store->costThisMonth().cost, 'f', 2);
    EXPECT_EQ(rows(), (QStringList{one, one, one}));
    EXPECT_FALSE(panel->capRow()->isVisible()) << "no limit, no bar";

    store->record(videoEvent(0, 0.9));
    settle();
    const auto month = store->costThisMonth();
    EXPECT_EQ(month.count, 2);
    EXPECT_EQ(panel->monthText()->text(), usageTotalsText(month)) << "shown at once";
    EXPECT_TRUE(panel->todayText()->text().startsWith("2 gen · 3000 tok · $"))
        << "a video adds its count and cost, no tokens";

    store->setMonthlyCostLimit(0.5);
    settle();
    EXPECT_TRUE(panel->capRow()->isVisible());
    EXPECT_EQ(panel->capBar()->value(), kCapBarMaximum);
    EXPECT_EQ(panel->capBar()->maximum(), kCapBarMaximum);
    EXPECT_EQ(panel->capValue()->text(), capValueLabel(month.cost, 0.5));
    store->setMonthlyCostLimit(std::nullopt);
    settle();
    EXPECT_FALSE(panel->capRow()->isVisible());

    // A day later the day's row starts again when the panel comes back.
    clock.advance(24 * 3600);
    panel->hide();
    panel->show();
    settle();
    EXPECT_EQ(panel->todayText()->text(), "0 gen · 0 tok · $0.00");
    EXPECT_EQ(panel->weekText()->text(), usageTotalsText(month));
}

TEST_F(AIUsagePanelTest, ThePanelWithItsBar) {
    store->setMonthlyCostLimit(5);
    store->record(videoEvent(0, 2.4));
    settle();
    panel->resize(440, panel->sizeHint().height());
    settle();
    EXPECT_TRUE(test::matchesGolden(panel->grab().toImage(), "ai_usage_panel"));
}

}  // namespace
}  // namespace qm
