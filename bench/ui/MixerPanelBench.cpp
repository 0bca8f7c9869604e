#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../../tests/audio/FakeAudioSystem.h"
#include "../../tests/ui/mixer/FakeMixerModel.h"
#include "../../tests/ui/mixer/SliderHandle.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewSettings.h"
#include "ui/mixer/AudioMixer.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerPanelActions.h"
#include "ui/mixer/ValueSlider.h"

// One fader step of the mixer panel with 16 channels, in the horizontal and the vertical
// arrangement: a mouse move on a strip's fader, the engine's level write, the published rows and
// the panel's pass over them, until the event loop is idle again. The anchor is the same mouse
// move on a plain slider that writes one label. Prints milliseconds per step, the ratio, and
// one 60 Hz frame for scale.

namespace qm {
namespace {

constexpr int kChannels = 16;
constexpr int kSteps = 400;

// Drags `slider` back and forth; returns the median milliseconds of one step.
double stepMilliseconds(QSlider& slider) {
    QCoreApplication::processEvents();
    const QPoint start = test::handleCentre(slider);
    const bool vertical = slider.orientation() == Qt::Vertical;
    const int travel = (vertical ? slider.height() : slider.width()) / 3;
    QTest::mousePress(&slider, Qt::LeftButton, {}, start);
    std::vector<double> steps;
    for (int step = 1; step <= kSteps; ++step) {
        const int offset = (step % 2 == 0 ? 1 : -1) * (travel / 2 + step % 7);
        const QPoint at = vertical ? start - QPoint(0, offset) : start + QPoint(offset, 0);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseMove(&slider, at);
        QCoreApplication::processEvents();
        steps.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, start);
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

double panelStep(bool vertical) {
    test::ScopedDataDir data;
    ManualHostClock clock(100.0);
    ManualMainQueue queue(clock);
    Settings settings(data.path() / "preferences.json", queue, clock);
    test::FakeAudioSystem system;
    AudioMixerEngine engine(system, settings, queue, clock, std::make_unique<ManualMixClock>(),
                            AudioMixerEngine::Options{false});
    for (int c = 0; c < kChannels; ++c) {
        const std::string id = "channel." + std::to_string(c);
        engine.addSourceChannel(id, "Channel " + std::to_string(c), "mic", false, std::nullopt);
    }
    test::FakeMixerModel model;
    ViewSettings views(settings);
    views.setFlag(ViewFlag::audioMixerVertical, vertical);
    MixerPanelActions actions(engine, model, views, queue, clock);
    AudioMixer panel(engine, model, actions);
    panel.resize(1600, vertical ? 600 : 900);
    panel.show();
    panel.refreshNow();
    QCoreApplication::processEvents();
    return stepMilliseconds(panel.strip("channel.3")->fader());
}

double plainStep(bool vertical) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal);
    slider->setRange(0, 2000);
    slider->setFixedSize(vertical ? QSize(34, 170) : QSize(600, 24));
    auto* label = new QLabel;
    QObject::connect(slider, &QSlider::valueChanged, label,
                     [label](int value) { label->setText(QString::number(value)); });
    column->addWidget(slider);
    column->addWidget(label);
    window.show();
    return stepMilliseconds(*slider);
}

int run() {
    for (const bool vertical : {false, true}) {
        const double panel = panelStep(vertical);
        const double plain = plainStep(vertical);
        std::printf(
            "%s, %d channels: fader step %.3f ms (median), plain slider and label %.3f ms, "
            "ratio %.1f x; one 60 Hz frame is 16.7 ms\n",
            vertical ? "vertical" : "horizontal", kChannels, panel, plain,
            panel / std::max(plain, 1e-6));
    }
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    qm::applyDarkTheme(app);
    qm::applyApplicationFont(app);
    return qm::run();
}
