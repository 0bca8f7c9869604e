/*
 * Drives the output rows and strip pieces over a real engine on a fake audio backend. Actions go
 * in through a widget or an action function; the engine's state is checked directly, and what the
 * widgets show is checked after pending events have run. Device changes take two steps, a refresh
 * of the engine and a fresh list for the row, because the badge and the picker depend on different
 * sources. The last test compares rendered pieces with stored pictures.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "GoldenImage.h"
#include "MixerEngineHarness.h"
#include "MixerTestViews.h"
#include "QtEvents.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/AddOutputCard.h"
#include "ui/mixer/DevicePicker.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/MonitorDeviceCell.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/OutputsDivider.h"
#include "ui/mixer/ProgramRow.h"
#include "ui/mixer/PulsingSymbol.h"
#include "ui/mixer/StripControls.h"
#include "ui/mixer/StripHeader.h"
#include "ui/mixer/StripMuteLabel.h"
#include "ui/mixer/ValueSlider.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {
namespace {

constexpr const char* headphones = "monitor.headphones";

class OutputSectionTest : public test::MixerEngineHarness {
  protected:
    // Looks the row up again on each call, so that a check reads the state after the latest
    // change. A missing id throws and so fails the test at once.
    const MonitorInfo& monitor(const std::string& id) {
        for (const auto& row : engine().monitors())
            if (row.id == id) return row;
        throw std::runtime_error("no monitor " + id);
    }
    std::vector<std::string> monitorNames() {
        std::vector<std::string> names;
        for (const auto& row : engine().monitors()) names.push_back(row.name);
        return names;
    }
    // Runs the events that are pending, so that widgets catch up with engine changes before they
    // are read.
    void settle() { QCoreApplication::processEvents(); }
};

TEST_F(OutputSectionTest, MonitorMuteKeepsTheGainAndAGainChangeWhileMutedStaysSilent) {
    setMonitorGain(engine(), monitor(headphones), 0.6f);
    toggleMonitorMute(engine(), monitor(headphones));
    // The pointer is taken once and read after later changes, which relies on gain and mute calls
    // leaving the bus object in place.
    const auto* bus = engine().monitorBus(headphones);
    // Mute is a flag beside the gain: the gain stays 0.6 while volume(), the level in effect, is
    // 0.
    EXPECT_TRUE(bus->muted);
    EXPECT_FLOAT_EQ(bus->gain, 0.6f);
    EXPECT_EQ(bus->volume(), 0.0f);

    setMonitorGain(engine(), monitor(headphones), 0.3f);
    EXPECT_FLOAT_EQ(bus->gain, 0.3f);
    EXPECT_EQ(bus->volume(), 0.0f);

    toggleMonitorMute(engine(), monitor(headphones));
    // Unmuting takes up the gain set during the mute, 0.3, not the 0.6 from before it.
    EXPECT_FLOAT_EQ(bus->volume(), 0.3f);
    EXPECT_FLOAT_EQ(monitor(headphones).gain, 0.3f);
}

TEST_F(OutputSectionTest, OnlyTheMasterSliderCallsTheMasterCallbackAfterApplyingIt) {
    std::vector<float> seen;
    // The callback reads the gain back from the engine, so seeing 0.5 below proves that the new
    // value was stored before the callback ran.
    engine().onMasterChanged = [&] { seen.push_back(engine().programMasterGain()); };
    toggleProgramMute(engine());
    EXPECT_TRUE(engine().programMuted());
    toggleProgramMute(engine());
    EXPECT_TRUE(seen.empty());

    auto& mic = addPushed("mic");
    setMasterGain(engine(), 0.5f);
    EXPECT_EQ(seen, std::vector<float>{0.5f});
    mic.ingestPCMBuffer(test::makeBlock(4096, test::sine(1000, 0.8)));
    // The tap is before the master; the played program follows it.
    EXPECT_NEAR(tapPeak(6), 0.8, 0.01);
}

TEST_F(OutputSectionTest, NewOutputsAreNumberedByCountAndTheLastOneStays) {
    addMonitor(engine());
    ASSERT_EQ(engine().monitors().size(), 2u);
    addMonitor(engine());
    EXPECT_EQ(monitorNames().back(), "Monitor 3");
    // The engine starts with the headphones, so the two additions were "Monitor 2" and "Monitor
    // 3". Removing the first of them leaves two monitors, and the next name is again "Monitor 3".
    // Names can repeat, so code must tell monitors apart by id.
    engine().removeMonitorOutput(engine().monitors()[1].id);
    addMonitor(engine());
    const auto names = monitorNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Monitor 3"), 2);

    while (engine().monitors().size() > 1) {
        // The list is fetched anew on each pass because the removal below changes it.
        const auto& rows = engine().monitors();
        const auto removable = std::find_if(rows.begin(), rows.end(),
                                            [](const MonitorInfo& r) { return r.removable; });
        engine().removeMonitorOutput(removable->id);
    }
    // Removing the fixed headphones has no effect, so one output remains.
    engine().removeMonitorOutput(headphones);
    EXPECT_EQ(engine().monitors().size(), 1u);
}

TEST_F(OutputSectionTest, AGainSetElsewhereSurvivesARedrawOfTheShorterSlider) {
    ProgramRow row(engine());
    StripControls strip(new ProgramMeterColumn(engine()));
    // The strip's fader gets no value by itself in this test; this connection feeds it from the
    // engine.
    QObject::connect(&engine(), &AudioMixerEngine::programChanged, &strip,
                     [&] { strip.fader().setValue(engine().programMasterGain()); });
    engine().setProgramMasterGain(2.0f);  // a deck strip spans 0…2
    settle();
    // The row's slider ends at gain 1 and can only rest at its end for 2.0. If showing the value
    // wrote it back, the gain would drop to 1.
    EXPECT_EQ(row.masterSlider().value(), row.masterSlider().maximum());
    EXPECT_EQ(strip.fader().value(), strip.fader().maximum());
    // Muting makes the row redraw while its slider stands at the end; the gain must come through
    // unchanged.
    engine().setProgramMuted(true);
    settle();
    EXPECT_FLOAT_EQ(engine().programMasterGain(), 2.0f);

    // A move of the slider itself does write: step 500 of 1000 is gain 0.5.
    row.masterSlider().setSliderPosition(500);
    EXPECT_FLOAT_EQ(engine().programMasterGain(), 0.5f);
}

TEST_F(OutputSectionTest, TheProgramRowFollowsMuteOfflineAndTheChosenDevice) {
    // The ampersand checks that a device name reaches the picker as it is, since Qt widgets often
    // read one as a shortcut mark.
    system_.backend.outputs = {{11, "Desk Speakers", "desk", 48000}, {12, "A & B", "ab", 48000}};
    ProgramRow row(engine());
    row.setOutputDevices(engine().scanOutputDevices());
    ASSERT_EQ(row.picker().count(), 3);
    EXPECT_EQ(row.picker().itemText(0), "No on-air output");
    EXPECT_EQ(row.picker().itemText(2), "A & B");
    EXPECT_EQ(row.picker().currentIndex(), 0);

    // Emitting activated acts as the user's choice but doesn't move the combo box's index. The
    // index checked after settle() therefore comes from the engine.
    row.picker().activated(2);
    EXPECT_EQ(engine().programOutput()->uid, "ab");
    settle();
    EXPECT_EQ(row.picker().currentIndex(), 2);

    row.muteButton().click();
    settle();
    EXPECT_TRUE(engine().programMuted());
    EXPECT_EQ(row.muteButton().text(), "Muted");
    EXPECT_TRUE(row.onAirSymbol().isPulsing());
    EXPECT_TRUE(row.meter().muted());

    // The device goes: the row shows the badge, and the picker marks nothing for a device
    // listed no more.
    system_.backend.outputs.pop_back();
    // The refresh tells the engine that its device is gone, which drives the offline state and the
    // badge. The new list is what leaves the picker without a match.
    engine().refreshOutputDevices();
    row.setOutputDevices(engine().scanOutputDevices());
    settle();
    EXPECT_TRUE(engine().programOutputOffline());
    EXPECT_FALSE(row.badge().isHidden());
    EXPECT_EQ(row.picker().currentIndex(), -1);
}

TEST_F(OutputSectionTest, TheMutedSymbolPulsesBetweenFullAndFortyPercentEachSecond) {
    PulsingSymbol symbol("dot.radiowaves.left.and.right", 16);
    symbol.setPulsing(true);
    double lowest = 1;
    test::processEventsUntil(
        [&] {
            lowest = std::min(lowest, symbol.opacity());
            return false;
        },
        1.1);
    EXPECT_NEAR(lowest, 0.4, 0.06);
    // Full opacity must be back at once, as no events run before the check.
    symbol.setPulsing(false);
    EXPECT_EQ(symbol.opacity(), 1.0);
}

TEST_F(OutputSectionTest, AMonitorRowFollowsItsBusAndActsOnTheRowItShows) {
    system_.backend.outputs = {{21, "Headset", "headset", 48000}};
    const auto id = engine().addMonitorOutput("Booth");
    MonitorRow row(engine(), id);
    row.setOutputDevices(engine().scanOutputDevices());
    std::optional<std::string> renamed;
    // The callback receives the monitor's info, and its id shows that the row asks about its own
    // monitor.
    row.onRenameRequested = [&](const MonitorInfo& info) { renamed = info.id; };
    EXPECT_EQ(row.nameLabel().text(), "Booth");
    EXPECT_FALSE(row.removeButton().isHidden());
    EXPECT_EQ(row.picker().currentIndex(), 0);

    // Entry 1 is the first listed device, as entry 0 is "No output".
    row.picker().activated(1);
    EXPECT_EQ(engine().monitorBus(id)->savedUID, "headset");
    row.muteButton().click();
    settle();
    EXPECT_TRUE(monitor(id).muted);
    EXPECT_EQ(row.muteButton().text(), "Muted");

    QTest::mouseDClick(&row.nameLabel(), Qt::LeftButton);
    EXPECT_EQ(renamed, id);

    // "No output" clears the device and the saved UID.
    row.picker().activated(0);
    EXPECT_FALSE(engine().monitorBus(id)->device);
    EXPECT_FALSE(engine().monitorBus(id)->savedUID);

    row.removeButton().click();
    // The bus is gone as soon as the click returns, so the row must cope with a missing monitor
    // when settle() delivers the update.
    EXPECT_FALSE(engine().monitorBus(id));
    settle();
    EXPECT_EQ(row.nameLabel().text(), "Booth");  // kept until the panel drops the row
}

TEST_F(OutputSectionTest, AnUnlistedMonitorDeviceShowsNoOutputAndTheOrangeHeadphones) {
    system_.backend.outputs = {{21, "Headset", "headset", 48000}};
    const auto id = engine().addMonitorOutput("Booth");
    engine().setMonitorDevice(id, system_.backend.outputs[0]);
    MonitorRow row(engine(), id);
    row.setOutputDevices(engine().scanOutputDevices());
    EXPECT_EQ(row.picker().currentIndex(), 1);
    EXPECT_TRUE(row.badge().isHidden());

    system_.backend.outputs.clear();
    // As with the program row, the engine refresh gives the badge and the orange tint, and the new
    // list moves the picker. A monitor falls back to entry 0 instead of showing no entry.
    engine().refreshOutputDevices();
    row.setOutputDevices(engine().scanOutputDevices());
    settle();
    EXPECT_FALSE(monitor(id).connected);
    EXPECT_FALSE(row.badge().isHidden());
    EXPECT_EQ(row.headphonesTint(), themeColor(ThemeColor::orange));
    EXPECT_EQ(row.picker().currentIndex(), 0);
}

TEST_F(OutputSectionTest, RowsAndStripPiecesMatchTheirGoldens) {
    system_.backend.outputs = {{21, "Headset", "headset", 48000}};
    const auto booth = engine().addMonitorOutput("Booth");
    engine().setMonitorDevice(booth, system_.backend.outputs[0]);
    const auto devices = engine().scanOutputDevices();
    {
        ProgramRow row(engine());
        row.setOutputDevices(devices);
        // A fixed width and the row's own preferred height keep the picture's size steady from run
        // to run.
        row.resize(640, row.sizeHint().height());
        EXPECT_TRUE(test::matchesGolden(row.grab().toImage(), "program_row"));
        row.muteButton().click();
        settle();
        // The pulse changes the opacity over time, so it is stopped before the picture is taken.
        row.onAirSymbol().setPulsing(false);
        EXPECT_TRUE(test::matchesGolden(row.grab().toImage(), "program_row_muted"));
    }
    engine().setMonitorMuted(headphones, true);
    system_.backend.outputs.clear();
    // The devices list was scanned before the backend was emptied. The rows below still get
    // "Headset" as an entry while the engine already counts it as gone.
    engine().refreshOutputDevices();
    for (const auto& [id, name] : {std::pair{std::string(headphones), "monitor_row_fixed_muted"},
                                   std::pair{booth, "monitor_row_removable_disconnected"}}) {
        MonitorRow row(engine(), id);
        row.setOutputDevices(devices);
        row.resize(640, row.sizeHint().height());
        EXPECT_TRUE(test::matchesGolden(row.grab().toImage(), name));
    }

    test::ViewHost host;
    host.add(new OutputsDivider, {18, 170});
    auto* controls = host.add(new StripControls(new MonitorMeterColumn(engine(), booth)));
    // Nothing links this fader to the engine here, so its value is set by hand for the picture.
    controls->fader().setValue(0.5f);
    host.add(new AddOutputCard, {64, 170});
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(new StripHeader("headphones", themeColor(ThemeColor::orange), "Booth"));
    auto* mute = new StripMuteLabel;
    mute->showState("Muted", true);
    layout->addWidget(mute);
    layout->addWidget(new RemoveOutputLabel);
    auto* cell = new MonitorDeviceCell;
    cell->showRow(devices, monitor(booth));
    layout->addWidget(cell);
    host.add(column);
    EXPECT_TRUE(test::matchesGolden(host.picture(), "strip_pieces"));
}

}  // namespace
}  // namespace qm
