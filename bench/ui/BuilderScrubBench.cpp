/*
 * Measures slider steps and canvas ticks one after the other on a single model, then prints both
 * medians and their ratio. The draft is filled before the tab is built on it, and the slider later
 * drives that tab, whose work reaches the studio switcher. Frames come from a manual clock, so the
 * canvas is ticked by the second loop and not by a timer. The exit status is 1 if no studio frame
 * exists at the end.
 */
#include <QApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/AppModel.h"
#include "base/MainQueue.h"
#include "media/SFXStore.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/StaticSource.h"
#include "support/BenchAppEnvironment.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionDraft.h"
#include "ui/builder/BuilderServices.h"
#include "ui/builder/TransitionBuilderTab.h"
#include "ui/kit/ContinuousSlider.h"

// A scrub drag through the transition builder: 200 slider positions over 8 layers of 8 stages
// with 16 sounds, each step being the compile, the scrub on the studio switcher and the tab's
// refresh. Prints the median step against the median studio-canvas render tick of the same
// scrubbed transition, the frame the operator waits for.

namespace qm {
namespace {

constexpr int kLayers = 8;
constexpr int kStages = 8;
constexpr int kSounds = 16;
constexpr int kSteps = 200;
constexpr int kTicks = 40;

using Clock = std::chrono::steady_clock;

// Takes the upper of the two middle values for an even count: 200 steps give values[100], the
// 101st smallest. The list must not be empty, which the fixed loop counts ensure. Sorting works on
// a copy, so the caller's order stays.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Registers each source and sound with the model as well as the draft, so that the ids the draft
// refers to exist there.
void fillDraft(TransitionDraft& draft, AppModel& model) {
    std::vector<BuilderTrack> tracks;
    for (int layer = 0; layer < kLayers; ++layer) {
        const std::string id = "bench.layer." + std::to_string(layer);
        auto picture = PixelBuffer::create(1920, 1080);
        // The factor keeps the value within a byte: the last layer gives 30 * 7 = 210.
        picture->fill(static_cast<std::uint8_t>(30 * layer), 90, 160, 255);
        model.library().registerSource(std::make_shared<StaticSource>(id, "Bench", picture));
        BuilderTrack track;
        track.sourceID = id;
        for (int s = 0; s < kStages; ++s) {
            BuilderStage stage;
            // Holds cycle through 0, 0.05 and 0.1, so neighbouring stages differ in length.
            stage.hold = 0.05 * (s % 3);
            stage.toNext = 0.2;
            // The first, second and fourth values change with the stage, so each transition has
            // something to interpolate; the third changes with the layer. Stage 7 of layer 7 gets
            // 0.65, 0.8, 0.55 and 70.
            stage.k = {0.3 + 0.05 * s, 0.1 * (s + 1), 0.2 + 0.05 * layer, 10.0 * s, 0, 0, 1};
            track.stages.push_back(stage);
        }
        track.selectedStageID = track.stages.front().id;
        tracks.push_back(track);
    }
    draft.setTracks(std::move(tracks));
    std::vector<TransitionSound> sounds;
    for (int i = 0; i < kSounds; ++i) {
        SFXItem item{Uuid::generate(), "Sound " + std::to_string(i), "bench.wav"};
        model.sfxStore().appendGenerated(item);
        TransitionSound sound;
        sound.soundID = item.id;
        // Delays run from 0 to 1.5, spreading the sounds out instead of starting them together.
        sound.delay = 0.1 * i;
        sound.gain = 0.7;
        sounds.push_back(sound);
    }
    draft.setSounds(std::move(sounds));
}

int run() {
    // Declared before the model so that it is destroyed after it.
    bench::BenchAppEnvironment studio;
    studio.settings().setBool("Quillmarrow.onboardingDone", true);
    SteadyHostClock clock;
    QtMainQueue queue;
    auto frames = std::make_unique<ManualFrameClock>();
    // Taken before the pointer is moved into the environment, because the tick loop still needs
    // the clock. It is valid only while its new owner keeps it.
    ManualFrameClock& frameClock = *frames;
    AppModel model(studio.environment(clock, queue, std::move(frames)));
    TransitionDraft draft;
    fillDraft(draft, model);
    TransitionBuilderTab tab(
        builderServices(model.library(), model.switcher(), model.sfxStore(),
                        [&model](const std::string& line) { model.messageLog().append(line); }),
        model.transitionStore(), draft, model.studioSwitcher());
    tab.resize(1000, 900);
    tab.show();
    // Handles the events that showing the tab has queued, so they don't fall into the first timed
    // step.
    QCoreApplication::processEvents();
    // The studio window's stage monitor at its default size.
    const auto watch = model.engine().watchCanvas(EngineCanvas::studio);
    watch->setShownSize(1024, 576);

    ContinuousSlider& scrub = *tab.scrubSlider();
    std::vector<double> steps;
    for (int i = 0; i < kSteps; ++i) {
        const auto start = Clock::now();
        // Counting from i + 1 makes the last step land exactly on the maximum. Multiplying before
        // dividing keeps the positions even: a maximum of 10000 would give 50, 100 and so on. The
        // event loop doesn't run here, so only work done inside setValue is timed.
        scrub.setValue(scrub.QSlider::maximum() * (i + 1) / kSteps);
        steps.push_back(msSince(start));
    }

    // The same transition scrubbed half-way, drawn on the studio canvas tick by tick.
    scrub.setValue(scrub.QSlider::maximum() / 2);
    std::vector<double> ticks;
    // The first five ticks are warm-up and are left out of the list.
    for (int i = 0; i < kTicks + 5; ++i) {
        QThread::msleep(20);  // the compositor draws at most 61 ticks a second
        const auto start = Clock::now();
        frameClock.tick(clock.now());
        // Waiting for the frame includes its completion in the measured time, not just the
        // submission of the work.
        if (const auto frame = model.engine().studioPixelBuffer()) frame->waitUntilReady();
        if (i >= 5) ticks.push_back(msSince(start));
    }
    if (!model.engine().studioPixelBuffer()) {
        std::fprintf(stderr, "the studio canvas was not drawn\n");
        return 1;
    }
    const double step = median(steps);
    const double tick = median(ticks);
    std::printf("builder scrub: %d layers x %d stages, %d sounds, %d steps\n", kLayers, kStages,
                kSounds, kSteps);
    std::printf("  median step (compile + scrub + refresh): %.3f ms\n", step);
    std::printf("  median studio render tick (anchor):      %.3f ms\n", tick);
    // The target is only printed and doesn't affect the exit status. A 2 ms step against a 10 ms
    // tick would give 0.200.
    std::printf("  ratio step / tick: %.3f (target <= 0.25)\n", step / tick);
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return qm::run();
}
