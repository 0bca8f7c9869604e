/*
 * Makes the push buttons for the staged asset and lays them out by hand, without a QLayout.
 * Signals from four model objects meet in one CoalescedRefresh, which runs rebuild() to drop the
 * old buttons and make new ones from the current selection and cue. place() does all the layout:
 * with apply set it moves the buttons, without it it only measures, so the size hints follow the
 * same rules as the real geometry. Both depend on the order of buttons_.
 */
#include "ui/studio/StageActionBar.h"

#include <QResizeEvent>
#include <algorithm>

#include "app/AppModel.h"
#include "app/CueController.h"
#include "app/MediaStudioModel.h"
#include "control/deck/DeckAction.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "scene/BaseSource.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

// Ends by filling the bar directly, so it is right before any watched signal arrives. The studio
// is kept by reference and must outlive the bar.
StageActionBar::StageActionBar(MediaStudioModel& studio, QWidget* parent)
    : QWidget(parent), studio_(studio) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    AppModel& model = studio_.model();
    auto* refresh = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh->watch(&model.fireStore(), &FireGraphicStore::graphicsChanged);
    refresh->watch(&model.cues(), &CueController::fireStateChanged);
    refresh->watch(&model.deckStore(), &DeckStore::changed);
    refresh->watch(&studio_, &MediaStudioModel::stateChanged);
    rebuild();
}

// Matches the exact visible title and gives null if there is none. The cue button answers to
// "Dismiss" on air and to "Test fire" otherwise. The pointer holds only until the next rebuild().
QPushButton* StageActionBar::button(const QString& text) const {
    const auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                    [&](const QPushButton* b) { return b->text() == text; });
    return found != buttons_.end() ? *found : nullptr;
}

// Makes a child button and appends it to buttons_ without placing it, so the order of calls fixes
// the order on screen.
QPushButton* StageActionBar::addButton(const QString& title, const char* symbol,
                                       const QString& help) {
    auto* button = new QPushButton(symbolIcon(symbol), title, this);
    button->setAutoDefault(false);
    button->setFont(textFont(TextStyle::caption));
    button->setIconSize(QSize(12, 12));
    if (!help.isEmpty()) button->setToolTip(help);
    // A child made while its parent is already on screen stays hidden until it is shown.
    button->show();
    buttons_.push_back(button);
    return button;
}

void StageActionBar::rebuild() {
    // deleteLater() leaves the old buttons alive until the event loop gets to them, so they are
    // hidden now to keep them from showing among the new ones.
    for (QPushButton* old : buttons_) {
        old->hide();
        old->deleteLater();
    }
    buttons_.clear();
    AppModel& model = studio_.model();
    const auto source = selectedSource(model, studio_.state());
    if (!source) {
        updateGeometry();
        return;
    }
    const std::string id = source->id();
    MediaStudioModel& studio = studio_;
    if (const auto cue = studio.cueForAsset(id)) {
        const bool onAir = model.cues().activeFireIDs().contains(cue->id);
        QPushButton* fire =
            addButton(onAir ? QStringLiteral("Dismiss") : QStringLiteral("Test fire"), "flame", {});
        // Tinted: red while the cue is on air, teal otherwise.
        const QColor tint = themeColor(onAir ? ThemeColor::red : ThemeColor::teal);
        QPalette palette = fire->palette();
        palette.setColor(QPalette::Button, tint);
        palette.setColor(QPalette::ButtonText, Qt::white);
        fire->setPalette(palette);
        fire->setIcon(symbolIcon("flame", QColor(Qt::white)));
        connect(fire, &QPushButton::clicked, this, [&studio, id] { studio.toggleCueFire(id); });
        QPushButton* settings =
            addButton(QStringLiteral("Cue settings"), "slider.horizontal.3",
                      QStringLiteral("Animation in/out, auto-hide duration, fire sound, name"));
        // Looks the cue up again at the click, so the settings open on its present values, and
        // nothing opens if it is gone by then.
        connect(settings, &QPushButton::clicked, this, [&studio, id] {
            if (const auto now = studio.cueForAsset(id)) studio.openCueSettings(*now);
        });
        if (!studio.isCueOnDeck(cue->id)) {
            QPushButton* deck =
                addButton(QStringLiteral("Add to deck"), "square.grid.3x3.square",
                          QStringLiteral("Put a tile for this cue back on the active deck"));
            connect(deck, &QPushButton::clicked, this, [&studio, cueID = cue->id] {
                studio.addDeckTile(DeckAction::withID(DeckAction::Case::fireGraphic, cueID));
            });
        }
        QPushButton* another = addButton(
            QStringLiteral("New cue"), "plus.square.on.square",
            QStringLiteral(
                "A SECOND cue from this same media — its own placement, animation and deck tile"));
        connect(another, &QPushButton::clicked, this, [&studio, id] { studio.newCue(id); });
    } else {
        QPushButton* make = addButton(
            QStringLiteral("Make deck cue"), "sparkles.tv",
            QStringLiteral("Turn this staged composition into an instant-fire deck tile"));
        connect(make, &QPushButton::clicked, this, [&studio, id] { studio.makeDeckCue(id); });
    }
    QPushButton* layer = addButton(
        QStringLiteral("Add as layer"), "square.3.layers.3d",
        QStringLiteral("Add this staged composition to the show's edit canvas as a layer"));
    connect(layer, &QPushButton::clicked, this, [&studio, id] { studio.addStagedAsLayer(id); });
    QPushButton* builder = addButton(
        QStringLiteral("Transition builder"), "arrow.triangle.2.circlepath",
        QStringLiteral(
            "Build a stinger transition — stages, cut point, and real-3D turns for 3D text"));
    connect(builder, &QPushButton::clicked, this, [&studio] { studio.openBuilderFromStage(); });
    QPushButton* create =
        addButton(QStringLiteral("Create"), "sparkles",
                  QStringLiteral("Generate overlays, images, video, and audio with AI — results "
                                 "land in the library and on the stage"));
    connect(create, &QPushButton::clicked, this, [&studio] { studio.setPane(StudioPane::create); });
    // Has to be added last, with or without a cue, because place() sends the last button to the
    // right end.
    QPushButton* restart = addButton(QStringLiteral("Restart"), "arrow.clockwise.circle",
                                     QStringLiteral("Kick a wedged source"));
    connect(restart, &QPushButton::clicked, this,
            [&model, id] { model.library().restartSource(id); });
    // Tells the parent layout that the hints changed. Placing at the present width is needed as
    // well: if the bar keeps its size, no resize event follows to put the new buttons in place.
    updateGeometry();
    place(width(), true);
}

// Wraps when a button would pass the width. Take buttons 100, 100 and 80 wide, all 24 high. At
// width 300 the third starts at 216, ends at 296 and moves right to 220. At 250 that end is too
// far, so it drops to y = 32, sits at 170, and the height is 56.
int StageActionBar::place(int width, bool apply) const {
    if (buttons_.empty()) return 0;
    int x = 0, y = 0, rowHeight = 0;
    // Every button but the last flows from the left; the last one sits at the right end of the
    // last row, behind the flexible space.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        QPushButton* button = buttons_[i];
        const QSize size = button->sizeHint();
        // Testing x > 0 lets a button wider than the bar stay on the row it starts, with no empty
        // row above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        int left = x;
        if (i + 1 == buttons_.size()) left = std::max(x, width - size.width());
        if (apply) button->setGeometry(left, y, size.width(), size.height());
        x = left + size.width() + kSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

int StageActionBar::heightForWidth(int width) const { return place(width, false); }

QSize StageActionBar::sizeHint() const {
    int width = 0;
    for (const QPushButton* button : buttons_) width += button->sizeHint().width() + kSpacing;
    return {width, place(width, false)};
}

QSize StageActionBar::minimumSizeHint() const {
    int widest = 0;
    for (const QPushButton* button : buttons_)
        widest = std::max(widest, button->sizeHint().width());
    return {widest, place(widest, false)};
}

void StageActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(event->size().width(), true);
}

}  // namespace qm
