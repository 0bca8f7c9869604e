/*
 * Builds a small live mixer with two sources, a compressor and one extra monitor, then lays the
 * mixer's widgets out in one window. Control runs from the widgets to the engine through the
 * connected lambdas, while a timer pushes tones into the sources so that the meters have something
 * to show. The widgets hold on to the engine, so it is made before the window and outlives it. The
 * event loop runs inside the function that owns these locals, which keeps them alive until the
 * window closes.
 */
#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "AudioTestSignals.h"
#include "FakeAudioSystem.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/AddOutputCard.h"
#include "ui/mixer/ChannelMeterBar.h"
#include "ui/mixer/ChannelMeterColumn.h"
#include "ui/mixer/FilterEditor.h"
#include "ui/mixer/MeterScale.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/OutputsDivider.h"
#include "ui/mixer/ProgramRow.h"
#include "ui/mixer/StripControls.h"
#include "ui/mixer/StripHeader.h"
#include "ui/mixer/StripMuteLabel.h"
#include "ui/mixer/VerticalFader.h"

// A window that shows the mixer's pieces over a live engine fed with tones, for trying them by
// hand (run under a display; not a test).

namespace qm {
namespace {

int run() {
    // Locals go in reverse order of declaration: the timer first, then the window with its child
    // widgets, then the engine, and last the settings, system, queue, clock and data folder it was
    // built on. Keep this order when adding objects.
    test::ScopedDataDir data;
    SteadyHostClock clock;
    QtMainQueue queue;
    test::FakeAudioSystem system;
    system.backend.outputs = {{1, "Desk Speakers", "desk", 48000},
                              {2, "Headset", "headset", 48000}};
    Settings settings(data.path() / "preferences.json", queue, clock);
    AudioMixerEngine engine(system, settings, queue, clock);
    auto& mic = engine.addSourceChannel("mic", "Mic", "mic", false, std::nullopt);
    auto& music = engine.addSourceChannel("music", "Music", "music.note", false, std::nullopt);
    // The filter editor further down opens the first filter of "mic", so this one must exist
    // before the widgets are built.
    engine.addFilter(AudioFilterKind::compressor, "mic");
    const auto booth = engine.addMonitorOutput("Booth");
    const auto devices = engine.scanOutputDevices();

    QWidget window;
    window.setWindowTitle("Mixer pieces");
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    auto* strips = new QHBoxLayout;
    column->addLayout(strips);
    // The ids are pointers to string literals, so the lambdas below can copy them and still use
    // them after the loop ends.
    for (const char* id : {"mic", "music"}) {
        auto* scale = new MeterScale;
        scale->setFixedSize(24, 170);
        auto* meter = new ChannelMeterColumn(engine, id);
        meter->setFixedSize(18, 170);
        auto* fader = new VerticalFader(0, 2);
        fader->setFixedSize(34, 170);
        fader->setValue(engine.channels().at(*engine.channelIndex(id)).level);
        QObject::connect(fader, &ValueSlider::valueMoved,
                         [&engine, id](float level) { engine.setLevel(id, level); });
        strips->addWidget(scale);
        strips->addWidget(meter);
        strips->addWidget(fader);
    }
    strips->addWidget(new OutputsDivider);
    auto* programStrip = new QVBoxLayout;
    programStrip->addWidget(
        new StripHeader("dot.radiowaves.left.and.right", themeColor(ThemeColor::green), "Program"));
    auto* programControls = new StripControls(new ProgramMeterColumn(engine));
    programControls->fader().setValue(engine.programMasterGain());
    QObject::connect(&programControls->fader(), &ValueSlider::valueMoved,
                     [&engine](float gain) { setMasterGain(engine, gain); });
    programStrip->addWidget(programControls);
    auto* programMute = new StripMuteLabel;
    programMute->showState("Mute all", false);
    programStrip->addWidget(programMute);
    strips->addLayout(programStrip);
    auto* card = new AddOutputCard;
    QObject::connect(card, &QAbstractButton::clicked, [&engine] { addMonitor(engine); });
    strips->addWidget(card);
    // Index 0 is the compressor added above; at() throws if "mic" has no filter entry.
    auto* editor = new FilterEditor(engine, "mic", engine.channelFilters().at("mic")[0].id);
    strips->addWidget(editor, 0, Qt::AlignTop);
    strips->addStretch(1);

    for (const char* id : {"mic", "music"}) {
        auto* bar = new ChannelMeterBar(engine, id);
        bar->setFixedWidth(320);
        column->addWidget(bar);
    }
    auto* program = new ProgramRow(engine);
    program->setOutputDevices(devices);
    column->addWidget(program);
    for (const auto& id : {std::string("monitor.headphones"), booth}) {
        auto* row = new MonitorRow(engine, id);
        row->setOutputDevices(devices);
        column->addWidget(row);
    }

    // Tones that swell and fade, pushed a tenth of a second at a time.
    double phase = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        phase += 0.1;
        // The swell runs between 0 and 1, so the mic tone peaks between 0 and 0.9 and the music
        // tone between 0.2 and 0.4. At 0.1 radian per tick a full swell takes about 63 ticks, or
        // 6.3 seconds.
        const double swell = 0.5 + 0.5 * std::sin(phase);
        mic.ingestPCMBuffer(test::makeBlock(4800, test::sine(440, 0.9 * swell)));
        music.ingestPCMBuffer(test::makeBlock(4800, test::sine(220, 0.2 + 0.2 * swell)));
    });
    // 4800 samples every 100 ms make 48000 a second, so the interval and the block size have to
    // change together.
    feed.start(100);
    window.resize(1100, 560);
    window.show();
    return QApplication::exec();
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Theme and font are set on the application before run() creates the first widget.
    qm::applyDarkTheme(app);
    qm::applyApplicationFont(app);
    return qm::run();
}
