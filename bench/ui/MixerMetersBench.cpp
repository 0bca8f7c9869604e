/*
 * Measures what repainting the meters costs the GUI thread. main sets up the application, and run
 * alternates meters and plain, which each build a fresh window and hand cpuShare a callback that
 * changes the levels. cpuShare is the one place where time is taken, so both sides are measured
 * alike. One random generator is passed by reference through all runs, so later runs continue its
 * sequence instead of restarting it.
 */
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "audio/AudioMeters.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/ChannelMeterBar.h"
#include "ui/mixer/ChannelMeterColumn.h"

// Sixteen meter columns and sixteen channel bars whose levels change every tick, repainted at
// 15 Hz on the offscreen platform, against sixteen plain widgets filling one rectangle each at
// the same rate. Prints the main thread's CPU per wall second as a share of one core for both,
// over five interleaved runs (min and median), and their ratio.

namespace qm {
namespace {

constexpr int kChannels = 16;
// Integer division gives 66 ms, so the timer aims at about 15.15 ticks a second.
constexpr int kTickMs = 1000 / 15;

// Counts only the calling thread's CPU time, so both readings of a difference must come from the
// same thread; work done on other threads is left out.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The anchor's widget: one filled rectangle whose height follows a level.
class PlainFill : public QWidget {
  public:
    float level = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Truncates to whole pixels and fills from the bottom: level 0.5 at height 170 gives h =
        // 85, drawn from y = 85 down.
        const int h = int(level * float(height()));
        painter.fillRect(QRect(0, height() - h, width(), h), Qt::green);
    }
};

// Runs `tick` at 15 Hz for `seconds` with the window shown; returns CPU seconds per wall second.
double cpuShare(QWidget& window, double seconds, const std::function<void()>& tick) {
    window.show();
    // Handles the events pending after show before the clocks start, so they stay out of the
    // measured share.
    QCoreApplication::processEvents();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    const double cpuStart = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    timer.start(kTickMs);
    loop.exec();
    // Divides by the time that really passed, since the loop may quit later than asked: 0.2 CPU
    // seconds over 10 s give 0.02, printed as 2.00 %.
    const double share = (threadSeconds() - cpuStart) / (double(wall.nsecsElapsed()) * 1e-9);
    window.hide();
    return share;
}

double meters(double seconds, std::mt19937& random) {
    // Declared before the window, so it is destroyed after it and outlives the meters built on it.
    AudioMeters store;
    QWidget window;
    window.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&window);
    std::vector<ChannelMeterColumn*> columns;
    std::vector<ChannelMeterBar*> bars;
    for (int i = 0; i < kChannels; ++i) {
        const std::string id = "ch" + std::to_string(i);
        auto* column = new ChannelMeterColumn(store, id);
        column->setFixedSize(18, 170);
        auto* bar = new ChannelMeterBar(store, id);
        bar->setFixedWidth(200);
        grid->addWidget(column, 0, i);
        // Four bars to a row, each spanning four of the sixteen columns: i = 5 lands in row 2,
        // column 4.
        grid->addWidget(bar, 1 + i / 4, i % 4 * 4, 1, 4);
        columns.push_back(column);
        bars.push_back(bar);
    }
    std::uniform_real_distribution<float> level(0.01f, 1.0f);
    return cpuShare(window, seconds, [&] {
        for (int i = 0; i < kChannels; ++i) {
            const std::string id = "ch" + std::to_string(i);
            store.inputs[id] = level(random);
            // The peak jumps up with a louder level and otherwise decays by 6 % a tick: 0.8 falls
            // to 0.752 when the level is 0.5.
            store.peaks[id] = std::max(store.inputs[id], store.peaks[id] * 0.94f);
        }
        for (auto* column : columns) column->refresh();
        for (auto* bar : bars) bar->refresh();
    });
}

double plain(double seconds, std::mt19937& random) {
    QWidget window;
    window.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&window);
    std::vector<PlainFill*> fills;
    for (int i = 0; i < kChannels; ++i) {
        auto* fill = new PlainFill;
        fill->setFixedSize(18, 170);
        grid->addWidget(fill, 0, i);
        fills.push_back(fill);
    }
    std::uniform_real_distribution<float> level(0.01f, 1.0f);
    return cpuShare(window, seconds, [&] {
        for (auto* fill : fills) {
            fill->level = level(random);
            // update only schedules the paint, which then runs inside cpuShare's event loop and is
            // counted there.
            fill->update();
        }
    });
}

// Takes a copy because it sorts. The list must not be empty; five values give the third, an even
// count the upper of the middle two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int run() {
    const char* given = std::getenv("QM_BENCH_SECONDS");
    // The length of one measurement. There are ten in all, so the default takes about 100 seconds.
    const double seconds = given ? std::atof(given) : 10.0;
    std::mt19937 random(7);
    std::vector<double> meterShares, plainShares;
    for (int run = 0; run < 5; ++run) {
        meterShares.push_back(meters(seconds, random));
        plainShares.push_back(plain(seconds, random));
    }
    const auto percent = [](double share) { return 100 * share; };
    std::printf("16 meter columns + 16 bars at 15 Hz: min %.2f %%, median %.2f %% of one core\n",
                percent(*std::min_element(meterShares.begin(), meterShares.end())),
                percent(median(meterShares)));
    std::printf("16 plain filled widgets at 15 Hz:    min %.2f %%, median %.2f %% of one core\n",
                percent(*std::min_element(plainShares.begin(), plainShares.end())),
                percent(median(plainShares)));
    // The floor keeps the division defined when the plain share is zero.
    std::printf("ratio (median): %.2f x (goal: meters under 2 %%)\n",
                median(meterShares) / std::max(median(plainShares), 1e-9));
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin on construction. The 0 lets a
    // value already in the environment win.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    qm::applyDarkTheme(app);
    return qm::run();
}
