#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "base/MainQueue.h"
#include "control/deck/DeckStore.h"
#include "render/FrameClock.h"
#include "support/BenchAppEnvironment.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckTab.h"
#include "ui/deck/DeckTileView.h"
#include "ui/deck/StudioDeckServices.h"
#include "ui/kit/Theme.h"

// A show of 64 tiles (mixed shapes, eight channel strips) in the deck tab on the offscreen
// platform, in edit mode. Prints the milliseconds of one move-drag step (the tile follows the
// pointer and the grid is painted) and of one look pass after a deck-store change (a tile's
// alias changes, the tab makes that tile again, reads every look and paints), each next to 64 plain
// labels moved or relabelled and painted the same way, and their ratios; goal: both under one 60 Hz
// frame.

namespace qm {
namespace {

constexpr int kTiles = 64;
constexpr int kSteps = 200;
constexpr double kFrameMs = 1000.0 / 60;

void buildShow(AppModel& model) {
    for (int i = 0; i < 8; ++i)
        model.audioMixer().addSourceChannel(
            "ch" + std::to_string(i), "Channel " + std::to_string(i), "mic", false, std::nullopt);
    DeckStore& decks = model.deckStore();
    using Case = DeckAction::Case;
    const Case plain[] = {
        Case::take,         Case::cut,        Case::punchBlack,        Case::punchBRB,
        Case::toggleRecord, Case::saveReplay, Case::programScreenshot, Case::toggleNDI};
    for (int i = 0; i < kTiles; ++i) {
        if (i % 8 == 7) {
            decks.addTile(DeckAction::withText(Case::channelStrip, "ch" + std::to_string(i / 8)));
            continue;
        }
        decks.addTile(DeckAction::plain(plain[i % 8]));
        DeckTile tile = decks.activeDeck()->tiles.back();
        tile.cellW = 1 + i % 3;
        tile.cellH = 1 + (i / 3) % 2;
        decks.updateTile(tile);
    }
}

// `prepare` runs before each step, outside the timing.
double msPerStep(const std::function<void(int)>& step,
                 const std::function<void(int)>& prepare = {}) {
    qint64 nanoseconds = 0;
    for (int i = 0; i < kSteps; ++i) {
        if (prepare) prepare(i);
        QElapsedTimer timer;
        timer.start();
        step(i);
        nanoseconds += timer.nsecsElapsed();
    }
    return double(nanoseconds) * 1e-6 / kSteps;
}

void send(QWidget* target, QEvent::Type type, QPoint global) {
    QMouseEvent event(type, target->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
}

int run() {
    bench::BenchAppEnvironment studio;
    SteadyHostClock clock;
    QtMainQueue queue;
    AppModel model(studio.environment(clock, queue, std::make_unique<ManualFrameClock>()));
    buildShow(model);
    QWidget window;
    window.resize(1400, 1000);
    window.setAutoFillBackground(true);
    auto* tab =
        new DeckTab(studioDeckServices({model.deck(), model.deckStore(), model.audioMixer(),
                                        model.cues(), model.fireStore(), model.overlayStore(),
                                        model.hotkeys(), model.engineHandle()},
                                       queue, clock),
                    &window);
    tab->resize(1400, 1000);
    window.show();
    tab->setEditing(true);
    tab->refreshNow();
    QCoreApplication::processEvents();

    DeckGridView* grid = tab->grid();
    DeckTileView* moving = grid->tileView(model.deckStore().activeDeck()->tiles[0].id);
    QWidget* layer = moving->editLayer();
    const QPoint start = layer->mapToGlobal(QPoint(8, 8));
    send(layer, QEvent::MouseButtonPress, start);
    const double dragMs = msPerStep([&](int i) {
        send(layer, QEvent::MouseMove, start + QPoint(10 + i % 300, i % 200));
        grid->repaint();
    });
    send(layer, QEvent::MouseButtonRelease, start);
    QCoreApplication::processEvents();

    // The store's own write of decks.json is not the view's work, so it stays out of the timing.
    const double passMs = msPerStep(
        [&](int) {
            tab->refreshNow();
            grid->repaint();
        },
        [&](int i) {
            DeckTile tile = model.deckStore().activeDeck()->tiles[5];
            tile.label = "Alias " + std::to_string(i);
            model.deckStore().updateTile(tile);
        });

    QWidget plainWindow;
    plainWindow.resize(1400, 1000);
    plainWindow.setAutoFillBackground(true);
    std::vector<QLabel*> labels;
    for (int i = 0; i < kTiles; ++i) {
        auto* label = new QLabel(QString::number(i), &plainWindow);
        label->setGeometry(i % 11 * 72, i / 11 * 72, 64, 64);
        labels.push_back(label);
    }
    plainWindow.show();
    QCoreApplication::processEvents();
    const double plainDragMs = msPerStep([&](int i) {
        labels[0]->move(10 + i % 300, i % 200);
        plainWindow.repaint();
    });
    const double plainPassMs = msPerStep([&](int i) {
        for (auto* label : labels) label->setText(QString::number(i));
        plainWindow.repaint();
    });

    std::printf("move-drag step, 64 tiles:    %.3f ms   64 plain labels: %.3f ms   ratio %.2f x\n",
                dragMs, plainDragMs, dragMs / std::max(plainDragMs, 1e-6));
    std::printf("look pass after a change:   %.3f ms   64 plain labels: %.3f ms   ratio %.2f x\n",
                passMs, plainPassMs, passMs / std::max(plainPassMs, 1e-6));
    std::printf("goal: both under one 60 Hz frame (%.1f ms): %s\n", kFrameMs,
                dragMs < kFrameMs && passMs < kFrameMs ? "met" : "missed");
    return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    qm::applyDarkTheme(app);
    return qm::run();
}
