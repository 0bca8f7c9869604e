#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/StaticSource.h"
#include "ui/inspector/LayoutCell.h"
#include "ui/inspector/LayoutsGridView.h"

// The layouts grid with 200 layouts on the offscreen platform, over a compositor that has drawn
// every thumbnail. Prints the milliseconds of a new config in which one layout changed, against
// making the view anew from it, and of one thumbnail tick with 12 of the 200 cells in view,
// against 12 plain labels given the same pictures, with their ratios; goal: each under one 60 Hz
// frame.

namespace qm {
namespace {

constexpr int kLayouts = 200;
constexpr int kRounds = 40;
constexpr double kFrameMs = 1000.0 / 60;

double msPerRound(const std::function<void(int)>& round) {
    qint64 nanoseconds = 0;
    for (int i = 0; i < kRounds + 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        round(i);
        if (i >= 3) nanoseconds += timer.nsecsElapsed();
    }
    return double(nanoseconds) * 1e-6 / kRounds;
}

int run() {
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    auto frameClock = std::make_unique<ManualFrameClock>();
    ManualFrameClock& ticks = *frameClock;
    CompositorEngine engine(GpuContext::shared(), clock, std::move(frameClock));
    auto picture = PixelBuffer::create(320, 180);
    picture->fill(40, 120, 200, 255);
    engine.addSource(std::make_shared<StaticSource>("cam", "Camera", picture));
    SceneListConfig config;
    std::unordered_map<Uuid, MixerScene> scenes;
    for (int i = 0; i < kLayouts; ++i) {
        MixerScene scene;
        scene.name = "Scene " + std::to_string(i);
        scene.layers.emplace_back("cam");
        scenes[scene.id] = scene;
        config.layouts.push_back(scene);
    }
    engine.setAuxScenes(scenes);
    engine.start();
    config.engine = &engine;
    config.onLoad = [](const MixerScene&) {};
    config.onDelete = [](const Uuid&) {};
    config.onRename = [](const Uuid&, const std::string&) {};

    // 12 cells in view: three rows of four.
    QWidget window;
    window.resize(4 * 104 + 40, 400);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new LayoutsGridView(config, queue, clock);
    column->addWidget(view);
    window.show();
    QCoreApplication::processEvents();
    const auto cellsInView = [&] {
        int count = 0;
        for (const auto& layout : config.layouts)
            if (auto* cell = view->cell(layout.id); cell && !cell->visibleRegion().isEmpty())
                ++count;
        return count;
    };
    // The tallest window that shows three rows of four and nothing of the fourth.
    for (int height = 120; height < 600 && cellsInView() <= 12; height += 2) {
        window.resize(window.width(), height);
        QCoreApplication::processEvents();
    }
    window.resize(window.width(), window.height() - 2);
    QCoreApplication::processEvents();
    // Let the compositor draw every thumbnail and read the ones in view back.
    for (int i = 0; i < 6; ++i) {
        for (int t = 0; t < CompositorEngine::kThumbnailEvery; ++t) {
            clock.advance(1.0 / 60);
            ticks.tick(clock.now());
        }
        view->refreshThumbnails();
        QCoreApplication::processEvents();
    }

    const double update = msPerRound([&](int i) {
        config.layouts[100].name = "Renamed " + std::to_string(i);
        view->setConfig(config);
        QCoreApplication::processEvents();
    });
    const double anew = msPerRound([&](int) {
        LayoutsGridView fresh(config, queue, clock);
        fresh.resize(view->size());
        fresh.show();
        QCoreApplication::processEvents();
    });
    const int inView = cellsInView();
    const double tick = msPerRound([&](int) {
        view->refreshThumbnails();
        view->repaint();
    });

    QWidget plainWindow;
    plainWindow.resize(window.size());
    std::vector<QLabel*> labels;
    for (int i = 0; i < 12; ++i) {
        auto* label = new QLabel(&plainWindow);
        label->setGeometry(i % 4 * 104, i / 4 * 90, 96, 54);
        labels.push_back(label);
    }
    plainWindow.show();
    QCoreApplication::processEvents();
    // The pictures the cells in view show, or the camera's where the compositor has none.
    std::vector<QImage> images;
    for (const auto& layout : config.layouts) {
        if (images.size() == labels.size()) break;
        PixelBufferRef buffer = engine.thumbnail(layout.id);
        if (!buffer || !buffer->isReady()) buffer = picture;
        images.emplace_back(buffer->data(), buffer->width(), buffer->height(),
                            static_cast<qsizetype>(buffer->bytesPerRow()),
                            QImage::Format_ARGB32_Premultiplied);
    }
    const double plainTick = msPerRound([&](int) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            labels[i]->setPixmap(QPixmap::fromImage(images[i]).scaled(96, 54));
        plainWindow.repaint();
    });

    std::printf(
        "setConfig, one of %d changed: %.3f ms   the view made anew: %.3f ms   ratio %.3f x\n",
        kLayouts, update, anew, update / std::max(anew, 1e-6));
    std::printf(
        "thumbnail tick, %d cells in view: %.3f ms   12 plain labels: %.3f ms   ratio "
        "%.2f x\n",
        inView, tick, plainTick, tick / std::max(plainTick, 1e-6));
    std::printf("goal: each under one 60 Hz frame (%.1f ms): %s\n", kFrameMs,
                update < kFrameMs && tick < kFrameMs ? "met" : "missed");
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return qm::run();
}
