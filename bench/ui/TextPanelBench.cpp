#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sources/TextSource.h"
#include "ui/inspector/FontFamilyPicker.h"
#include "ui/inspector/TextControls.h"

// Building the text panel with every font family of the machine, against the same panel whose
// font picker is empty, shown and laid out each time on the offscreen platform. Prints the
// milliseconds of each, their ratio and whether the panel is built within one 60 Hz frame.

namespace qm {
namespace {

constexpr int kBuilds = 40;
constexpr double kFrameMs = 1000.0 / 60;

double msPerBuild(const std::shared_ptr<TextSource>& text, const QStringList& families) {
    qint64 nanoseconds = 0;
    for (int i = 0; i < kBuilds + 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            TextControls panel(text, families);
            panel.resize(320, 900);
            panel.show();
            QCoreApplication::processEvents();
        }
        if (i >= 3) nanoseconds += timer.nsecsElapsed();
    }
    return double(nanoseconds) * 1e-6 / kBuilds;
}

int run() {
    auto text = std::make_shared<TextSource>("text:bench", "Text", TextConfig{});
    text->renderFrame();
    const QStringList families = FontFamilyPicker::availableFamilies();
    const double withPicker = msPerBuild(text, families);
    const double without = msPerBuild(text, {});
    std::printf(
        "text panel with %lld families: %.3f ms   without the picker: %.3f ms   ratio "
        "%.2f x\n",
        static_cast<long long>(families.size()), withPicker, without,
        withPicker / std::max(without, 1e-6));
    std::printf("goal: under one 60 Hz frame (%.1f ms): %s\n", kFrameMs,
                withPicker < kFrameMs ? "met" : "missed");
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return qm::run();
}
