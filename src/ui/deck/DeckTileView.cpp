/*
 * Shows one deck tile as a single content widget, either an action face or an audio control, with
 * the edit controls and the hotkey badge laid over it. buildContent picks the widget from the
 * action, the footprint and whether the target exists; setLook passes new looks to it and rebuilds
 * it when an audio target appears or vanishes. State changes end in updateChrome, which sets
 * visibility, texts and sizes and then calls placeOverlays for geometry and stacking. There is no
 * layout, so anything that changes a size must reach placeOverlays. Removal and sound modes go to
 * the deck store, clicks to the fire callback.
 */
#include "ui/deck/DeckTileView.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/DeckReadView.h"
#include "app/LayoutStore.h"
#include "base/MainQueue.h"
#include "control/deck/DeckStore.h"
#include "render/CompositorEngine.h"
#include "ui/deck/AudioTiles.h"
#include "ui/deck/CachedPainting.h"
#include "ui/deck/TileFace.h"
#include "ui/deck/TileSettingsSheet.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

using Case = DeckAction::Case;
constexpr int kPreviewFps = 10;

// Kinds that get an audio widget while their target exists. setLook uses the same test to decide
// on a rebuild, and the switch in buildContent must handle each kind accepted here.
bool isAudioTile(const DeckAction& action) {
    return action.kind == Case::channelFader || action.kind == Case::channelStrip ||
           action.kind == Case::masterStrip;
}

// Returns null for an unknown id. The pointer leads into the store's list, so buildContent reads
// it only during the build and keeps the id for later use.
const MixerScene* sceneWithID(const LayoutStore& layouts, const Uuid& id) {
    for (const auto& scene : layouts.layouts())
        if (scene.id == id) return &scene;
    return nullptr;
}

// A round button over a tile's corner, or a red capsule with its text while it asks to be
// pressed again. Drawn once per size and text: a style sheet, or even an antialiased circle at
// every paint, costs more than the tile under it.
class CornerButton : public QToolButton {
  public:
    CornerButton(const char* symbol, QColor back, const QString& tip) : back_(back) {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setIcon(symbolIcon(symbol, QColor(Qt::white)));
        setIconSize({16, 16});
        setToolTip(tip);
        setFixedSize(20, 20);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        picture_.paint(*this, text(), [this](QPainter& p) { draw(p); });
    }

  private:
    void draw(QPainter& p) const {
        p.setPen(Qt::NoPen);
        p.setBrush(back_);
        // Half the height rounds the ends fully: the 20 × 20 button becomes a circle of radius 10,
        // and the 18-high confirmation a capsule of radius 9.
        const qreal radius = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        if (text().isEmpty()) {
            // The inset of 2 on each side leaves 16 × 16 of the 20 × 20 button, matching the icon
            // size set in the constructor.
            icon().paint(&p, rect().adjusted(2, 2, -2, -2));
        } else {
            p.setPen(Qt::white);
            p.setFont(font());
            p.drawText(rect(), Qt::AlignCenter, text());
        }
    }

    QColor back_;
    CachedPainting picture_;  // keyed by the text
};

// The clear layer that takes the clicks of a tile in edit mode.
class EditLayer : public QWidget {
  public:
    explicit EditLayer(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("DeckTileEditLayer"));
        setCursor(Qt::OpenHandCursor);
    }
};

}  // namespace

DeckTileView::DeckTileView(DeckServices services, DeckTile tile, TileLook look, bool editing,
                           bool compact, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      tile_(std::move(tile)),
      look_(std::move(look)),
      editing_(editing),
      compact_(compact),
      editLayer_(new EditLayer(this)),
      gear_(new CornerButton("gearshape.circle.fill", themeColor(ThemeColor::grey),
                             "Tile settings — alias, color, icon, size, hotkey")),
      remove_(new CornerButton("xmark.circle.fill", themeColor(ThemeColor::red), "Remove tile")) {
    setObjectName(QString::fromStdString(tile_.id.toString()));
    buildContent();
    // The buttons are created without a parent and join the view after the content, then are shown
    // or hidden by updateChrome at the end. Reparenting hides a widget, so that call can't come
    // earlier.
    gear_->setParent(this);
    remove_->setParent(this);
    connect(gear_, &QToolButton::clicked, this, &DeckTileView::openSettings);
    connect(remove_, &QToolButton::clicked, this, &DeckTileView::removePressed);
    // Built once, because setSavedCell takes over only the grid position and the hotkey in tile_
    // stays as it was given.
    if (tile_.hotkey) {
        badge_ = new QLabel(QString::fromStdString(tile_.hotkey->display), this);
        badge_->setTextFormat(Qt::PlainText);
        QFont font = systemFont(9, QFont::DemiBold);
        font.setStyleHint(QFont::Monospace);
        badge_->setFont(font);
        setForeground(*badge_, Foreground::secondary);
        badge_->setStyleSheet(QStringLiteral(
            "QLabel{background:rgba(0,0,0,115);border-radius:4px;padding:1px 4px;}"));
        // With no layout to size it, the label needs its final size here, after the font and style
        // sheet are set; placeOverlays uses that size to put it in the corner.
        badge_->adjustSize();
    }
    updateChrome();
}

// Sets exactly one of audio_ and face_, and expects both to be null on entry. An audio tile whose
// target is missing falls through to the face, which can show the missing state.
void DeckTileView::buildContent() {
    const auto cells = tile_.cells();
    const auto shape = tileShape(cells);
    if (isAudioTile(tile_.action) && look_.exists) {
        const std::string& id = tile_.action.text;
        switch (tile_.action.kind) {
            case Case::channelFader: {
                const bool single = shape == TileShape::single;
                // The label needs more than one row. A tile 3 cells wide and 1 high gets no label
                // and the compact fader, whatever hideLabel and compact_ say; at 3 × 2, both
                // settings count.
                const bool showLabel =
                    !tile_.hideLabel.value_or(false) && !single && cells.height > 1;
                const bool compact = single || cells.height == 1 || compact_;
                audio_ = new FaderTile(services_.audioMixer, id, look_, showLabel, compact,
                                       editing_, this);
                break;
            }
            case Case::channelStrip:
                audio_ = new DeckChannelStrip(services_.audioMixer, id, look_, int(cells.width),
                                              int(cells.height), compact_, editing_, this);
                break;
            // Only the master strip gets here, since isAudioTile admits just the three kinds.
            default:
                audio_ =
                    new DeckMasterStrip(services_.audioMixer, id, look_, compact_, editing_, this);
                break;
        }
        return;
    }
    // Stays null unless the tile loads an existing layout and measures at least 2 cells both ways,
    // so a 3 × 1 tile has a plain face. An id not found in the store also ends in a plain face.
    const MixerScene* scene = nullptr;
    if (tile_.action.kind == Case::loadLayout && look_.exists && cells.width >= 2 &&
        cells.height >= 2)
        scene = sceneWithID(services_.deck.layouts, tile_.action.uuid);
    TileFace::Style style{shape, compact_, tile_.hideLabel.value_or(false),
                          tile_.colorHex.has_value(), scene != nullptr};
    face_ = new TileFace(look_, style, this);
    // The mode is read at the click, so setEditing needn't touch this connection.
    connect(face_, &QAbstractButton::clicked, this, [this] {
        if (!editing_) services_.fire(tile_);
    });
    if (scene) {
        // The picture is upright only when the scene has no main layers but does have a vertical
        // set; a scene with both is shown at 16:9.
        verticalPreview_ = scene->layers.empty() && scene->verticalLayers.has_value();
        // Captures the layout's id and a weak engine reference, so the preview neither depends on
        // the scene pointer above nor keeps the engine alive. Once the engine is gone, it gets an
        // empty picture.
        preview_ = new GpuPreviewView(
            [engine = services_.engine, id = tile_.action.uuid]() -> PixelBufferRef {
                const auto alive = engine.lock();
                return alive ? alive->thumbnail(id) : PixelBufferRef{};
            },
            kPreviewFps, services_.clock, nullptr, face_);
        // The preview lies on the face, and without this it could take the clicks meant to fire
        // the tile.
        preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // previewSize_ stays null if the engine is already gone, which is why placeOverlays tests
        // it before reporting a size.
        if (const auto engine = services_.engine.lock())
            previewSize_ = engine->watchCanvas(EngineCanvas::thumbnail);
    }
}

// An equal look costs nothing. For an audio tile, a change of existence swaps the kind of widget,
// for example from a fader to a face when its channel is removed; other changes are passed to the
// widget already there.
void DeckTileView::setLook(const TileLook& look) {
    if (look == look_) return;
    const bool existed = look_.exists;
    look_ = look;
    if (existed != look.exists && isAudioTile(tile_.action)) {
        delete audio_;
        // Both pointers must be null before the rebuild: buildContent sets only one, and the other
        // would be left pointing at a deleted widget.
        audio_ = nullptr;
        delete face_;
        face_ = nullptr;
        buildContent();
        (audio_ ? audio_ : static_cast<QWidget*>(face_))->show();
        placeOverlays();
    }
    if (face_) face_->setLook(look);
    // qobject_cast gives null both for a null audio_ and for another type, so at most one of these
    // three calls runs.
    if (auto* fader = qobject_cast<FaderTile*>(audio_)) fader->setLook(look);
    if (auto* strip = qobject_cast<DeckChannelStrip*>(audio_)) strip->setLook(look);
    if (auto* master = qobject_cast<DeckMasterStrip*>(audio_)) master->setLook(look);
    updateChrome();
}

void DeckTileView::setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    if (auto* fader = qobject_cast<FaderTile*>(audio_)) fader->setEditing(editing);
    if (auto* strip = qobject_cast<DeckChannelStrip*>(audio_)) strip->setEditing(editing);
    if (auto* master = qobject_cast<DeckMasterStrip*>(audio_)) master->setEditing(editing);
    // Leaving edit mode withdraws a pending confirmation, so the button returns as a plain cross.
    if (!editing) confirmingDelete_ = false;
    updateChrome();
}

QString DeckTileView::toolTipText() const {
    if (!look_.exists) return QStringLiteral("Target no longer exists — remove this tile");
    QString tip = QString::fromStdString(look_.realTitle);
    if (tile_.hotkey)
        tip += QStringLiteral("  (%1)").arg(QString::fromStdString(tile_.hotkey->display));
    return tip;
}

// Derives the controls' state from editing_, confirmingDelete_ and look_, so callers change those
// first and then call this. It is safe to repeat, as it only sets properties.
void DeckTileView::updateChrome() {
    if (face_) {
        face_->setToolTip(plainToolTip(toolTipText()));
        // A missing target disables the face in normal use, but it stays enabled while editing.
        face_->setEnabled(look_.exists || editing_);
    }
    editLayer_->setVisible(editing_);
    gear_->setVisible(editing_);
    remove_->setVisible(editing_);
    if (confirmingDelete_) {
        remove_->setText(QStringLiteral("Sure?"));
        remove_->setFont(systemFont(9, QFont::Bold));
        // The width follows the text in the font just set, plus 14 for the rounded ends. The
        // button grows leftwards, because placeOverlays below aligns its right edge with the
        // tile's.
        remove_->setFixedSize(QFontMetrics(remove_->font()).horizontalAdvance("Sure?") + 14, 18);
        remove_->setToolTip(QStringLiteral("Click again to remove"));
    } else {
        remove_->setText({});
        remove_->setFixedSize(20, 20);
        remove_->setToolTip(QStringLiteral("Remove tile"));
    }
    if (badge_) badge_->setVisible(!editing_ && tileShape(tile_.cells()) != TileShape::single);
    placeOverlays();
}

// Places everything from the current size, and runs after a resize, a content swap or a chrome
// change. Stacking is renewed each time, as the raise calls depend on their order.
void DeckTileView::placeOverlays() {
    const QRect whole = rect();
    if (face_) face_->setGeometry(whole);
    if (audio_) audio_->setGeometry(whole);
    if (preview_ && face_) {
        const QRect area = face_->pictureRect();
        // Fits the picture by width first, then by height if it is too tall, and centres it. In an
        // area of 200 × 100, 16:9 would need a height of 112, so it becomes 177 × 100 with 11 to
        // its left; in 160 × 100, an upright picture becomes 56 × 100 with 52 to its left.
        const double aspect = verticalPreview_ ? 9.0 / 16.0 : 16.0 / 9.0;
        int width = area.width();
        int height = int(width / aspect);
        if (height > area.height()) {
            height = area.height();
            width = int(height * aspect);
        }
        // The lower bound of 1 keeps the rectangle from being empty while the tile has no usable
        // size yet.
        const QRect fitted(area.left() + (area.width() - width) / 2,
                           area.top() + (area.height() - height) / 2, std::max(width, 1),
                           std::max(height, 1));
        preview_->setGeometry(fitted);
        // The engine is told the size in device pixels, with the long side used both ways so that
        // either orientation is covered: 177 × 100 at a ratio of 2 asks for 354 × 354.
        const int longSide = int(std::ceil(std::max(width, height) * devicePixelRatioF()));
        if (previewSize_) previewSize_->setShownSize(longSide, longSide);
        // The mask is in the preview's own coordinates, so it starts at 0,0, and it must be
        // rebuilt whenever the fitted size changes.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, fitted.width(), fitted.height()), 5, 5);
        preview_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }
    // The layer goes above the content to take its clicks, and the two buttons are raised after
    // it; in the reverse order it would cover them.
    editLayer_->setGeometry(whole);
    editLayer_->raise();
    gear_->move(0, 0);
    remove_->move(whole.width() - remove_->width(), 0);
    gear_->raise();
    remove_->raise();
    if (badge_) {
        badge_->move(whole.width() - badge_->width() - 3, whole.height() - badge_->height() - 3);
        badge_->raise();
    }
}

void DeckTileView::resizeEvent(QResizeEvent*) { placeOverlays(); }

// The first press only arms the button, and a second one while it is armed removes the tile.
// Nothing touches the view after removeTile, since the store change may lead to this view being
// deleted.
void DeckTileView::removePressed() {
    if (confirmingDelete_) {
        services_.decks.removeTile(tile_.id);
        return;
    }
    confirmingDelete_ = true;
    updateChrome();
    // The view may be deleted before the delay of 2.5 s runs out, so the callback holds a guarded
    // pointer and does nothing when it has become null.
    QPointer<DeckTileView> self(this);
    services_.mainQueue.postAfter(kRemoveConfirmSeconds, [self] {
        if (!self) return;
        self->confirmingDelete_ = false;
        self->updateChrome();
    });
}

// Reached from the gear and from the context menu. While a sheet is open, further calls are
// ignored; closing it deletes it and clears sheet_.
void DeckTileView::openSettings() {
    if (sheet_) return;
    sheet_ = new TileSettingsSheet(services_, tile_, look_.realTitle, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

// Adds the items to a menu owned by the caller. Removing from here takes effect at once, without
// the second press that the corner button asks for.
void DeckTileView::fillContextMenu(QMenu& menu) {
    connect(menu.addAction(QStringLiteral("Tile settings…")), &QAction::triggered, this,
            &DeckTileView::openSettings);
    if (tile_.action.kind == Case::playSound) {
        QMenu* second = menu.addMenu(QStringLiteral("Second press"));
        // A tile with no saved mode counts as restart, so one entry can carry the check mark even
        // before the user has chosen.
        const SoundTileMode current = tile_.soundMode.value_or(SoundTileMode::restart);
        for (const auto& [mode, name] : kSoundTileModeNames) {
            // The name is passed with its length, so it needn't end in a null character.
            QAction* item = second->addAction(QString::fromUtf8(name.data(), int(name.size())));
            if (mode == current) item->setIcon(symbolIcon("checkmark"));
            connect(item, &QAction::triggered, this,
                    [this, mode = mode] { services_.decks.setSoundMode(tile_.id, mode); });
        }
    }
    connect(menu.addAction(QStringLiteral("Remove tile")), &QAction::triggered, this,
            [this] { services_.decks.removeTile(tile_.id); });
}

void DeckTileView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillContextMenu(menu);
    menu.exec(event->globalPos());
}

}  // namespace qm
