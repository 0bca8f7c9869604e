#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppModel.h"
#include "app/MediaStudioModel.h"
#include "base/MainQueue.h"
#include "render/FrameClock.h"
#include "sources/OverlayStore.h"
#include "support/BenchAppEnvironment.h"
#include "switcher/TransitionStore.h"
#include "ui/kit/ViewSettings.h"
#include "ui/studio/StudioLibraryPane.h"

// The studio library's search and filter over 50 and over 500 stills (with a tenth as many stored
// overlays and a twenty-fifth as many saved transitions): one repetition types a letter, clears
// it and picks the next filter, each step timed until the event loop is idle. The 50-item
// library is the anchor: the ratio says how the lazy list scales. Prints the minimum and median
// of each and the ratio of the medians.

namespace qm {
namespace {

constexpr int kRepetitions = 10;

struct Library {
    explicit Library(int stills)
        : model(environment.environment(clock, queue, std::make_unique<ManualFrameClock>())),
          settings(environment.settings()),
          studio(model, queue),
          pane(studio, settings, model.engine(), clock) {
        auto picture = PixelBuffer::create(64, 36);
        picture->fill(40, 90, 160, 255);
        for (int i = 0; i < stills; ++i) {
            const std::string number = std::to_string(i);
            model.library().registerSource(
                std::make_shared<StaticSource>("still:" + number, "Still " + number, picture));
        }
        for (int i = 0; i < stills / 10; ++i)
            (void)model.overlayStore().add("Overlay " + std::to_string(i), "<html></html>");
        std::vector<CustomTransition> transitions(static_cast<std::size_t>(stills / 25));
        for (std::size_t i = 0; i < transitions.size(); ++i)
            transitions[i].name = "Transition " + std::to_string(i);
        model.transitionStore().setTransitions(transitions);
        pane.resize(250, 800);
        pane.show();
        idle();
    }
    void idle() {
        for (int i = 0; i < 3; ++i) {
            queue.runDue();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // One repetition, in milliseconds.
    double repetition(int index) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(pane.searchField(), Qt::Key_S);
        idle();
        pane.searchField()->clear();
        idle();
        QComboBox* filter = pane.filterPicker();
        const int next = (index + 1) % filter->count();
        filter->setCurrentIndex(next);
        emit filter->activated(next);
        idle();
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        return elapsed.count();
    }

    bench::BenchAppEnvironment environment;
    ManualHostClock clock{1000};
    ManualMainQueue queue{clock};
    AppModel model;
    ViewSettings settings;
    MediaStudioModel studio;
    StudioLibraryPane pane;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int run() {
    Library small(50);
    Library large(500);
    std::vector<double> smallTimes, largeTimes;
    for (int i = 0; i < kRepetitions; ++i) {
        smallTimes.push_back(small.repetition(i));
        largeTimes.push_back(large.repetition(i));
    }
    const auto report = [](const char* what, const std::vector<double>& times) {
        std::printf("%s: min %.2f ms, median %.2f ms\n", what,
                    *std::min_element(times.begin(), times.end()), median(times));
    };
    report("50 stills (anchor)", smallTimes);
    report("500 stills", largeTimes);
    std::printf("ratio 500/50 (medians): %.2f (target at most 3)\n",
                median(largeTimes) / median(smallTimes));
    std::printf("500-item median per 60 Hz frame: %.2f (target under 1)\n",
                median(largeTimes) / (1000.0 / 60));
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return qm::run();
}
