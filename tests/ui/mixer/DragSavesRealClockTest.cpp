#include <gtest/gtest.h>

#include <QStyleOptionSlider>
#include <QTest>
#include <cmath>

#include "FakeAudioSystem.h"
#include "FolderWrites.h"
#include "KitApplication.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/ValueSlider.h"

namespace qm {
namespace {

// A monitor slider dragged for two seconds at 60 steps a second, on the real clock, the Qt main
// queue and the engine's own mix clock: the coalesced save writes at most four times a second.
TEST(DragSavesRealClock, ADragWritesAtMostTenTimesAndTheReleasedValueIsOnDisk) {
    test::kitApplication();
    test::ScopedDataDir dataDir;
    const auto file = dataDir.path() / "preferences.json";
    SteadyHostClock clock;
    QtMainQueue queue;
    test::FakeAudioSystem system;
    Settings settings(file, queue, clock);
    AudioMixerEngine engine(system, settings, queue, clock);
    const auto id = engine.addMonitorOutput("Booth");
    engine.setMonitorGain(id, 0.5f);
    settings.sync();
    test::processEventsFor(0.3);

    MonitorRow row(engine, id);
    row.resize(640, 40);
    row.show();
    QCoreApplication::processEvents();
    test::FolderWrites writes(dataDir.path(), "preferences.json");
    ASSERT_TRUE(writes.valid());

    ValueSlider& slider = row.gainSlider();
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = option.sliderValue = slider.value();
    const QPoint start =
        slider.style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
            .center();
    const double began = clock.now();
    QTest::mousePress(&slider, Qt::LeftButton, {}, start);
    QPoint at = start;
    for (int step = 1; step <= 120; ++step) {
        at = start + QPoint(int(std::lround(slider.width() * 0.35 * std::sin(step * 0.05))), 0);
        QTest::mouseMove(&slider, at);
        EXPECT_FLOAT_EQ(engine.monitorBus(id)->volume(), slider.positionValue());
        test::processEventsFor(1.0 / 60);
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at);
    const int count = writes.take();
    // Four a second and the flush at release; a loaded machine stretches the drag.
    const double lasted = clock.now() - began;
    EXPECT_GE(count, 2);
    EXPECT_LE(count, int(lasted / CoalescedSave::kInterval) + 2) << lasted << " s";

    Settings reader(file);
    const auto stored = Json::parse(*reader.stringValue("Quillmarrow.monitorOutputs"));
    EXPECT_FLOAT_EQ(stored[1].at("gain").get<float>(), slider.positionValue());
}

}  // namespace
}  // namespace qm
