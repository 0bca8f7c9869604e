#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "render/VideoEffectPresetStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/kit/Collapsible.h"
#include "ui/kit/SliderRow.h"

// One step of an Opacity drag in the layer inspector (the write and the inspector's refresh that
// follows it) on a layer with ten filters and every group open, against the bare `updateLayer`
// that the step amounts to. Prints both, their ratio and the step's share of a 60 Hz frame.

namespace qm {
namespace {

constexpr int kSteps = 2000;

LayerState busyLayer() {
    LayerState layer("cam");
    for (int i = 0; i < 10; ++i)
        layer.videoFilters.push_back(VideoFilterConfig::make(allVideoFilterKinds()[i + 1]));
    return layer;
}

template <class Step>
double microsecondsPerStep(Step&& step) {
    for (int i = 0; i < 50; ++i) step(i);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) step(i);
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / kSteps;
}

int run() {
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    SwitcherEngine switcher(SwitcherEngine::Role::main, clock, queue);
    VideoEffectPresetStore looks;
    MixerScene scene;
    scene.layers.push_back(busyLayer());
    switcher.setScene(scene, true);
    switcher.setSelectedLayerID(scene.layers[0].id);

    // The anchor: the same writes straight to the switcher.
    LayerState written = *switcher.selectedLayer();
    const double bare = microsecondsPerStep([&](int i) {
        written.opacity = static_cast<float>((i % 100) / 100.0);
        switcher.updateLayer(written);
    });

    LayerInspector inspector(switcher, looks, {}, queue);
    inspector.resize(320, 2400);
    inspector.show();
    QCoreApplication::processEvents();
    for (auto* group : inspector.findChildren<Collapsible*>()) group->setExpanded(true);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QSlider* opacity = nullptr;
    for (SliderRow* row : inspector.findChildren<SliderRow*>())
        if (row->findChild<QLabel*>()->text() == "Opacity") opacity = row->slider();
    if (!opacity) return 1;
    const double step = microsecondsPerStep([&](int i) {
        opacity->setValue(kSliderSteps - (i % 100) * 100);
        QCoreApplication::processEvents();
    });
    const double frame = 1e6 / 60;
    std::printf("bare updateLayer: %.1f us\n", bare);
    std::printf("inspector drag step (write and refresh): %.1f us\n", step);
    std::printf("ratio: %.1f x, share of a 60 Hz frame: %.1f %%\n", step / bare,
                100 * step / frame);
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    const auto data = std::filesystem::temp_directory_path() / "quillmarrow-inspector-bench";
    std::filesystem::create_directories(data);
    setenv("QUILLMARROW_DATA_DIR", data.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int status = qm::run();
    std::filesystem::remove_all(data);
    return status;
}
