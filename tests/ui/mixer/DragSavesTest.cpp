/*
 * Drags mixer sliders with real mouse events while saves run on a manual clock, and counts how
 * often preferences.json is renamed into place. The drag helper first settles earlier saves and
 * empties the counter, then moves the mouse and the clock step by step, with a callback comparing
 * engine and slider. Two further tests change the engine directly, to check the start of a save
 * window and an engine destroyed inside one. Every test ends by reading the file through a
 * separate Settings, so a value held just in memory does not pass.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "FolderWrites.h"
#include "MixerEngineHarness.h"
#include "SliderHandle.h"
#include "base/JsonFile.h"
#include "ui/mixer/FilterEditor.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/ProgramRow.h"
#include "ui/mixer/StripControls.h"
#include "ui/mixer/ValueSlider.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {
namespace {

constexpr const char* masterKey = "Quillmarrow.progMasterGain";
constexpr double stepSeconds = 1.0 / 60;
constexpr int dragSteps = 120;  // two seconds at 60 steps a second

// The stored preferences as a fresh reader sees them on disk.
Json onDisk(const std::filesystem::path& file) {
    Settings reader(file);
    Json values = Json::object();
    for (const char* key : {masterKey, "Quillmarrow.monitorOutputs", "Quillmarrow.channelFilters",
                            "Quillmarrow.channelRouting"}) {
        // A key that was not stored is left out, so at() on it throws and value() gives the
        // caller's fallback.
        if (auto value = reader.jsonValue(key)) values[key] = *value;
    }
    return values;
}

class DragSavesTest : public test::MixerEngineHarness {
  protected:
    DragSavesTest() {
        // As the model stores the master gain.
        engine().onMasterChanged = [this] {
            settings_->setDouble(masterKey, engine().programMasterGain());
        };
    }

    // Drags `slider` from its handle along its groove for two seconds at 60 steps a second on
    // the manual clock, calling `follows` after every step; returns the renames of the file.
    int drag(QSlider& slider, const std::function<void()>& follows) {
        slider.window()->show();
        QCoreApplication::processEvents();
        settings_->sync();
        // Outlasts the save window opened by the setup, so that the drag starts with a quiet
        // store; take() then throws away the renames made so far.
        queue_.advance(1.0);
        writes_.take();
        const QPoint start = test::handleCentre(slider);
        const bool vertical = slider.orientation() == Qt::Vertical;
        const int travel = (vertical ? slider.height() : slider.width()) - 20;
        QTest::mousePress(&slider, Qt::LeftButton, {}, start);
        QPoint at = start;
        // The sine runs to 6.0 radians, just short of a full turn, so the release is not back at
        // the start: with a travel of 200 pixels the offset peaks at 80 and ends near -22. A lost
        // last save therefore shows as a wrong value on disk.
        for (int step = 1; step <= dragSteps; ++step) {
            // Back and forth across the travel, so that every step changes the value.
            const int offset = int(std::lround(travel * 0.4 * std::sin(step * 0.05)));
            // Widget y grows downwards, so a positive offset is subtracted to move a vertical
            // handle up.
            at = vertical ? start - QPoint(0, offset) : start + QPoint(offset, 0);
            QTest::mouseMove(&slider, at);
            queue_.advance(stepSeconds);
            follows();
        }
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at);
        // The clock does not move after the release, so the released value has to be written
        // without waiting for the window to end.
        return writes_.take();
    }

    // Needs the folder to exist: dataDir_ belongs to the base class and is built before this
    // member.
    test::FolderWrites writes_{dataDir_.path(), "preferences.json"};
};

TEST_F(DragSavesTest, AMasterDragFollowsEveryStepAndWritesAtMostTenTimes) {
    ASSERT_TRUE(writes_.valid());
    engine().setProgramMasterGain(0.5f);
    ProgramRow row(engine());
    row.resize(640, 40);
    ValueSlider& slider = row.masterSlider();
    int steps = 0;
    const int writes = drag(slider, [&] {
        EXPECT_FLOAT_EQ(engine().programMasterGain(), slider.positionValue());
        ++steps;
    });
    // Proves that the comparison in the callback ran for the whole drag.
    EXPECT_EQ(steps, dragSteps);
    // Two seconds at four writes a second give 8, and the write at the start and the flush at
    // release make 10.
    EXPECT_LE(writes, 10);
    EXPECT_GE(writes, 2);
    EXPECT_DOUBLE_EQ(onDisk(file_).value(masterKey, -1.0), double(slider.positionValue()));
}

TEST_F(DragSavesTest, AMonitorFaderDragFollowsEveryStepAndWritesAtMostTenTimes) {
    const auto id = engine().addMonitorOutput("Booth");
    StripControls strip(new MonitorMeterColumn(engine(), id));
    VerticalFader& fader = strip.fader();
    fader.setValue(0.5f);
    // The strip stands alone here, so the test connects it to the engine: moves set the gain and
    // the release flushes the save still waiting.
    QObject::connect(&fader, &ValueSlider::valueMoved,
                     [&](float gain) { engine().setMonitorGain(id, gain); });
    QObject::connect(&fader, &QSlider::sliderReleased, [&] { engine().flushPendingSaves(); });
    const int writes = drag(fader, [&] {
        EXPECT_FLOAT_EQ(engine().monitorBus(id)->gain, fader.positionValue());
        EXPECT_FLOAT_EQ(engine().monitorBus(id)->volume(), fader.positionValue());
    });
    EXPECT_LE(writes, 10);
    EXPECT_GE(writes, 2);
    const auto stored = onDisk(file_).at("Quillmarrow.monitorOutputs").get<std::string>();
    const auto outputs = Json::parse(stored);
    // The engine has one output of its own before "Booth" is added, which puts "Booth" at index 1.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_FLOAT_EQ(outputs[1].at("gain").get<float>(), fader.positionValue());
}

TEST_F(DragSavesTest, AFilterSliderDragIsHeardAtEveryStepAndWritesAtMostTenTimes) {
    auto& mic = addPushed("mic");
    engine().addFilter(AudioFilterKind::limiter, "mic");
    const Uuid limiter = engine().channelFilters().at("mic")[0].id;
    engine().setFilterParam("ceilingDb", -12, limiter, "mic");
    FilterEditor editor(engine(), "mic", limiter);
    ValueSlider& ceiling = *editor.slider("ceilingDb");
    int step = 0;
    const int writes = drag(ceiling, [&] {
        const double expected = ceiling.positionValue();
        EXPECT_NEAR(engine().channelFilters().at("mic")[0].params.at("ceilingDb"), expected, 1e-4);
        // Listens at steps 30, 60, 90 and 120. This ticks the mix clock and not the host clock, so
        // it does not disturb the pacing of the saves.
        if (++step % 30 == 0) {  // the chain, heard from the next block
            const double peak = 20 * std::log10(peakOfNextBlock(mic, 0.99));
            // One-sided, since the limiter sets an upper bound; 0.1 dB is the tolerance.
            EXPECT_LE(peak, expected + 0.1);
        }
    });
    EXPECT_LE(writes, 10);
    EXPECT_GE(writes, 2);
    const auto stored =
        Json::parse(onDisk(file_).at("Quillmarrow.channelFilters").get<std::string>());
    EXPECT_NEAR(stored.at("mic")[0].at("params").at("ceilingDb").get<double>(),
                ceiling.positionValue(), 1e-4);
}

TEST_F(DragSavesTest, AToggleAfterAQuietMomentIsOnDiskAtOnce) {
    addPushed("mic");
    settings_->sync();
    queue_.advance(1.0);
    writes_.take();
    engine().setAir(false, "mic");
    EXPECT_EQ(writes_.waitForOne(), 1);  // the clock stood still: no wait for a window
    const auto routing =
        Json::parse(onDisk(file_).at("Quillmarrow.channelRouting").get<std::string>());
    EXPECT_FALSE(routing.at("mic").at("air").get<bool>());
}

TEST_F(DragSavesTest, AnEngineDestroyedInsideTheWindowStillStoresTheLastValue) {
    const auto id = engine().addMonitorOutput("Booth");
    settings_->sync();
    queue_.advance(1.0);
    engine().setMonitorGain(id, 0.3f);  // written at once
    queue_.advance(0.1);
    engine().setMonitorGain(id, 0.7f);  // inside the window: waits
    // Just 0.1 s after the first write the second gain is still waiting, so the engine has to
    // store it on its way out. Without that the file would still hold 0.3.
    engine_.reset();
    const auto outputs =
        Json::parse(onDisk(file_).at("Quillmarrow.monitorOutputs").get<std::string>());
    EXPECT_FLOAT_EQ(outputs[1].at("gain").get<float>(), 0.7f);
}

}  // namespace
}  // namespace qm
