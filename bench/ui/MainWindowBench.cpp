#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/AppModel.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/StaticSource.h"
#include "support/BenchAppEnvironment.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayoutsGridView.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"
#include "ui/main/MonitorsRow.h"
#include "ui/panels/ClipStillCache.h"

// The main window with its three monitors (preview, program, 9:16) at 30 fps over a live 1080p
// compositor, on the offscreen platform. Prints the window's CPU time per second (the main
// thread with the window shown minus the main thread with the compositor alone) and the
// milliseconds of one monitor paint, each against plain widgets painting the same picture the
// same way at the same sizes. Then, with every canvas drawing six decorated turned 1080p layers
// (the compositor busy, as on a machine without a GPU), the paints per second of every monitor
// against plain widgets repainted at the same rate over the same busy compositor.

namespace qm {
namespace {

constexpr double kSeconds = 4;
constexpr int kPaints = 300;

// The views paint on the main thread; the compositor, the encoders and the decoders have their
// own threads, whose time would only add noise.
double mainThreadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Main-thread CPU seconds per wall second while the event loop runs for `seconds`.
double cpuPerSecond(double seconds) {
    QEventLoop loop;
    const double cpuStart = mainThreadCPUSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    return (mainThreadCPUSeconds() - cpuStart) / wall.count();
}

// Milliseconds per paint of `widget` into an image of its size.
double msPerPaint(QWidget& widget) {
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 10; ++i) widget.render(&target);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPaints; ++i) widget.render(&target);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / kPaints;
}

// The anchor: a plain widget that paints one picture letterboxed with smooth scaling.
class PlainPicture final : public QWidget {
  public:
    explicit PlainPicture(QImage picture) : picture_(std::move(picture)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QSizeF fitted = QSizeF(picture_.size()).scaled(size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                   fitted),
            picture_);
    }

  private:
    QImage picture_;
};

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

std::shared_ptr<StaticSource> still(const std::string& id, std::uint8_t blue) {
    auto picture = PixelBuffer::create(1920, 1080);
    picture->fill(blue, 90, 160, 255);
    return std::make_shared<StaticSource>(id, "Bench", picture);
}

constexpr int kBusyLayers = 6;

// Six decorated, turned layers of their own 1080p stills, placed by `shift` so that Program and
// Preview differ and each canvas is drawn on its own.
void addBusyLayers(SwitcherEngine& switcher, double shift) {
    for (int i = 0; i < kBusyLayers; ++i) {
        LayerState layer("bench.busy." + std::to_string(i));
        layer.center = {0.25 + 0.1 * i, 0.3 + 0.07 * i + shift};
        layer.size = {i == 0 ? 1.0 : 0.5, i == 0 ? 1.0 : 0.5};
        layer.rotation = 0.05f * static_cast<float>(i + 1);
        layer.corners = CornerRadii::uniform(0.05f);
        layer.borderWidth = 0.01f;
        layer.shadowOpacity = 0.5f;
        switcher.addLayer(layer);
    }
}

// Paints per second of each widget while the event loop runs for `seconds`.
std::vector<double> paintRates(const std::vector<QWidget*>& widgets, double seconds) {
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (QWidget* widget : widgets) {
        counters.push_back(std::make_unique<PaintCounter>());
        widget->installEventFilter(counters.back().get());
    }
    cpuPerSecond(seconds);
    std::vector<double> rates;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        widgets[i]->removeEventFilter(counters[i].get());
        rates.push_back(counters[i]->paints / seconds);
    }
    return rates;
}

void printRates(const char* what, const std::vector<double>& rates) {
    double sum = 0, least = rates.empty() ? 0 : rates.front();
    std::printf("%s:", what);
    for (double rate : rates) {
        std::printf(" %.1f", rate);
        sum += rate;
        least = std::min(least, rate);
    }
    std::printf("  (least %.1f, mean %.1f)\n", least, rates.empty() ? 0 : sum / rates.size());
}

int run() {
    bench::BenchAppEnvironment studio;
    Settings& settings = studio.settings();
    settings.setBool("Quillmarrow.onboardingDone", true);
    SteadyHostClock clock;
    QtMainQueue queue;
    {
        AppModel model(
            studio.environment(clock, queue, std::make_unique<ThreadFrameClock>(clock, 30)));
        model.library().registerSource(bench::benchStill());
        model.switcher().addSourceLayer("bench.still", true);
        model.layouts().take(model.switcher(), TransitionKind::cut);
        model.switcher().addSourceLayer("bench.still", true);
        model.verticalSwitcher().addSourceLayer("bench.still", true);
        model.layouts().take(model.verticalSwitcher(), TransitionKind::cut);

        const double compositorAlone = cpuPerSecond(kSeconds);

        ViewSettings viewSettings(settings);
        ClipStillCache clipStills;
        MainView view(MainWindowContext{
            model, viewSettings, clock, queue, clipStills, [](const QString&) {},
            [&](const SceneListConfig& config) -> SceneListView* {
                return new LayoutsGridView(config, queue, clock);
            },
            [](WorkspaceTab, const MainWindowContext&) {
                return makeSlotPlaceholder("WorkspaceColumn");
            },
            [](AppModel&) { return makeSlotPlaceholder("OnboardingView"); },
            [](FireGraphicStore&, OverlayStore&, const FireGraphic&, std::function<void()>) {
                return makeSlotPlaceholder("FireGraphicEditor");
            }});
        view.resize(1280, 800);
        view.show();
        QCoreApplication::processEvents();
        const std::vector<CanvasMonitor*>& monitors = view.mixerArea().monitors().monitors();
        PaintCounter counted;
        monitors.front()->picture().installEventFilter(&counted);
        const double withWindow = cpuPerSecond(kSeconds);
        const int monitorPaints = counted.paints;

        // The same pictures at the same sizes and rate, painted by plain widgets.
        const PixelBufferRef program = model.engine().programPixelBuffer();
        if (!program || monitors.empty()) {
            std::fprintf(stderr, "no program frame or no monitors\n");
            return 1;
        }
        program->waitUntilReady();
        const QImage picture = QImage(program->data(), program->width(), program->height(),
                                      static_cast<qsizetype>(program->bytesPerRow()),
                                      QImage::Format_ARGB32_Premultiplied)
                                   .copy();
        std::vector<std::unique_ptr<PlainPicture>> plain;
        for (CanvasMonitor* monitor : monitors) {
            auto widget = std::make_unique<PlainPicture>(picture);
            widget->resize(monitor->picture().size());
            widget->show();
            plain.push_back(std::move(widget));
        }
        view.hide();
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            for (auto& widget : plain) widget->update();
        });
        repaint.start(1000 / 30);
        PaintCounter plainCounted;
        plain.front()->installEventFilter(&plainCounted);
        const double withPlain = cpuPerSecond(kSeconds);
        const int plainPaints = plainCounted.paints;

        repaint.stop();

        // Busy compositor: every canvas draws its own six decorated layers.
        for (int i = 0; i < kBusyLayers; ++i)
            model.library().registerSource(
                still("bench.busy." + std::to_string(i), std::uint8_t(30 * i)));
        for (SwitcherEngine* switcher : {&model.switcher(), &model.verticalSwitcher()}) {
            addBusyLayers(*switcher, 0);
            model.layouts().take(*switcher, TransitionKind::cut);
            addBusyLayers(*switcher, 0.05);
        }
        std::vector<QWidget*> plainWidgets;
        for (auto& widget : plain) plainWidgets.push_back(widget.get());
        repaint.start(1000 / 30);
        const std::vector<double> busyPlain = paintRates(plainWidgets, kSeconds);
        repaint.stop();
        for (auto& widget : plain) widget->hide();
        view.show();
        std::vector<QWidget*> monitorWidgets;
        for (CanvasMonitor* monitor : view.mixerArea().monitors().monitors())
            monitorWidgets.push_back(&monitor->picture());
        const std::vector<double> busyMonitors = paintRates(monitorWidgets, kSeconds);
        const double busyFPS = model.engine().measuredFPS();
        view.hide();

        GpuPreviewView& previewPicture = monitors.front()->picture();
        // A monitor paints the newest picture already read back; it never waits for the GPU.
        const double monitorPaint = msPerPaint(previewPicture);
        const double plainPaint = msPerPaint(*plain.front());
        const QSize paintSize = previewPicture.size();

        const double windowCPU = withWindow - compositorAlone;
        const double plainCPU = withPlain - compositorAlone;
        std::printf("GPU: %s\n", GpuContext::shared().description().c_str());
        std::printf("monitors: %zu\n", monitors.size());
        std::printf("main-thread CPU s/s, compositor alone: %.3f\n", compositorAlone);
        std::printf("CPU s/s added by the main window: %.3f\n", windowCPU);
        std::printf("CPU s/s added by plain widgets (anchor): %.3f\n", plainCPU);
        std::printf("ratio window / anchor: %.2f\n", windowCPU / plainCPU);
        std::printf("paints per second of one monitor: %.1f (anchor %.1f)\n",
                    monitorPaints / kSeconds, plainPaints / kSeconds);
        std::printf("monitor paint at %dx%d: %.3f ms\n", paintSize.width(), paintSize.height(),
                    monitorPaint);
        std::printf("plain widget paint (anchor): %.3f ms\n", plainPaint);
        std::printf("ratio monitor / anchor: %.2f\n", monitorPaint / plainPaint);
        std::printf("busy compositor (%d decorated layers per canvas), engine at %.1f ticks/s\n",
                    kBusyLayers, busyFPS);
        printRates("paints per second of each monitor", busyMonitors);
        printRates("paints per second of each plain widget (anchor)", busyPlain);
    }
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return qm::run();
}
