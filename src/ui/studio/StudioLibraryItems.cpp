/*
 * Turns a library row into a height, a look string and a widget, the three callbacks through which
 * StudioLibraryList lays out, compares and builds its rows. The heights repeat the margins and
 * fonts of the widgets, because the list sets a widget's geometry from that number alone. Taps,
 * buttons and menu entries end in calls on the shared MediaStudioModel. Source items get tap and
 * drag from an event filter, while transition and overlay rows emit tapped. Handlers keep copies
 * of ids and values, since the list can replace its rows while a widget or menu made from them
 * lives on.
 */
#include "ui/studio/StudioLibraryItems.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include "app/AppModel.h"
#include "app/MediaStudioModel.h"
#include "control/deck/DeckAction.h"
#include "scene/BaseSource.h"
#include "sources/LoopingVideoSource.h"
#include "ui/editing/SourceThumbnail.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/studio/CompactMediaRow.h"
#include "ui/studio/StudioLibraryRows.h"

namespace qm {

namespace {

constexpr int kThumbnailMargin = 6;
constexpr int kThumbnailSpacing = 4;

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

// Press, drag and release on a source item: a release without a drag stages it, a drag past
// the start distance carries the id as plain text and nothing else.
class ItemGestures : public QObject {
  public:
    // The item is both parent and watched object, so the filter is deleted with the widget and
    // needs no owner of its own.
    ItemGestures(MediaStudioModel& studio, std::string id, QWidget* item)
        : QObject(item), studio_(studio), id_(std::move(id)) {
        item->installEventFilter(this);
    }

  protected:
    // Follows one left-button gesture through pressedAt_ and dragged_. Events pass on to the
    // widget, except the move that starts a drag.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* item = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* press = static_cast<QMouseEvent*>(event);
                if (press->button() == Qt::LeftButton) pressedAt_ = press->position().toPoint();
                dragged_ = false;
                break;
            }
            case QEvent::MouseMove: {
                auto* move = static_cast<QMouseEvent*>(event);
                // Once dragged_ is set, later moves of the same press stop here, so one press
                // queues at most one drag.
                if (!(move->buttons() & Qt::LeftButton) || !pressedAt_ || dragged_) break;
                // The distance is the sum of both axes: with a start distance of 10, a move of 6
                // across and 5 down counts as 11 and starts the drag, while 6 and 3 counts as 9
                // and still ends as a tap.
                if ((move->position().toPoint() - *pressedAt_).manhattanLength() <
                    QApplication::startDragDistance())
                    break;
                dragged_ = true;
                // The drag runs its own event loop, in which a rebuild may delete this row; it
                // starts from the queue, on the list that outlives its rows.
                QWidget* anchor = item->parentWidget() ? item->parentWidget() : item;
                // The anchor is also the context object: if it is destroyed before the queue is
                // served, Qt discards the call. The id is copied into the lambda because this
                // filter may be gone by then.
                QMetaObject::invokeMethod(
                    anchor,
                    [anchor, id = id_] {
                        auto* drag = new QDrag(anchor);
                        // The drag takes ownership of the payload.
                        drag->setMimeData(libraryDragPayload(id));
                        drag->exec(Qt::CopyAction);
                        drag->deleteLater();
                    },
                    Qt::QueuedConnection);
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* release = static_cast<QMouseEvent*>(event);
                // A tap needs a left press seen earlier, no drag since, and a release inside the
                // item, so sliding off the item before letting go cancels it.
                const bool tap = pressedAt_ && !dragged_ && release->button() == Qt::LeftButton &&
                                 item->rect().contains(release->position().toPoint());
                // Cleared before the model is called, so the gesture is already over whatever the
                // call sets off.
                pressedAt_.reset();
                if (tap) studio_.assetAdded(id_);
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    MediaStudioModel& studio_;
    std::string id_;
    std::optional<QPoint> pressedAt_;
    bool dragged_ = false;
};

// Make takes the row as parent and returns a new QMenu. It runs at each request, not when the row
// is made, so entries that depend on state, such as an existing cue, are current when the menu
// opens.
template <class Make>
void offerMenu(QWidget* row, Make make) {
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(row, &QWidget::customContextMenuRequested, row, [row, make](QPoint at) {
        // Parented to the row, the menu goes with it.
        QMenu* menu = make(row);
        // A closed menu deletes itself; without this, menus would pile up under the row for as
        // long as it lives.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(row->mapToGlobal(at));
    });
}

QString cueLine(const FireGraphic& cue) {
    return QStringLiteral("Cue: “") + QString::fromStdString(cue.name) + QStringLiteral("”");
}

}  // namespace

QMimeData* libraryDragPayload(const std::string& sourceID) {
    auto* payload = new QMimeData;
    payload->setText(QString::fromStdString(sourceID));
    return payload;
}

// Height of a large source item: margins, a 16:9 picture, a gap and the name line, which counts at
// least 16. A width of 200 leaves 188 for the picture, 188 * 9 / 16 gives 105 in whole numbers,
// and with a 15 high text line the total is 12 + 105 + 4 + 16 = 137.
int libraryThumbnailHeight(int width) {
    const int picture = (width - 2 * kThumbnailMargin) * 9 / 16;
    return 2 * kThumbnailMargin + picture + kThumbnailSpacing +
           std::max(lineHeight(Font::bodyText()), 16);
}

// The callbacks hold this, so the struct must stay at its address for as long as the list may call
// them. They read compact at call time, which lets the owner switch the form without handing over
// a new delegate.
StudioLibraryList::Delegate StudioLibraryItems::delegate() {
    return {[this](const LibraryRow& row, int width) { return height(row, width); },
            [this](const LibraryRow& row) { return look(row); },
            [this](const LibraryRow& row) { return make(row); }};
}

// The width is the row's own, with the list's padding already taken off. Each fixed number mirrors
// the layout of the matching widget, so a change of margin or font there must be repeated here or
// the text is cut off.
int StudioLibraryItems::height(const LibraryRow& row, int width) const {
    switch (row.kind) {
        case LibraryRow::Kind::header:
            return 4 + lineHeight(systemFont(9, QFont::Bold));
        case LibraryRow::Kind::transition:
            // 12 is the row's upper and lower margin of 6, and 1 the gap between its two texts.
            // Text lines of 15 and 13 give 12 + max(29, 24) = 41; with smaller fonts the 24 keeps
            // room for the button.
            return 12 + std::max(lineHeight(textFont(TextStyle::caption)) + 1 +
                                     lineHeight(textFont(TextStyle::caption2)),
                                 24);
        case LibraryRow::Kind::overlay:
            return 8 + std::max(lineHeight(textFont(TextStyle::caption)), 14);
        case LibraryRow::Kind::source:
            return compact ? CompactMediaRow::kHeight : libraryThumbnailHeight(width);
        case LibraryRow::Kind::emptyText:
            // The text is wrapped at the row width in a box too tall to limit it; the 12 is the
            // top margin that makeLibraryHint sets.
            return 12 + QFontMetrics(textFont(TextStyle::caption2))
                            .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, row.text)
                            .height();
    }
    return 0;
}

// The list compares this string with the one stored when the widget was made and replaces the
// widget if they differ. Whatever a widget shows and can change while its id stays must therefore
// be part of it.
std::string StudioLibraryItems::look(const LibraryRow& row) const {
    switch (row.kind) {
        case LibraryRow::Kind::header:
        case LibraryRow::Kind::emptyText:
            return row.text.toStdString();
        case LibraryRow::Kind::transition:
            return row.transition->name + "|" + transitionDetail(*row.transition).toStdString();
        case LibraryRow::Kind::overlay:
            return row.overlay->name;
        case LibraryRow::Kind::source: {
            const AppModel& model = studio.model();
            const std::string& id = row.source->id();
            const auto badge = cueBadge(model, id);
            // A selected, unparked source named Intro without a badge gives "c|Intro|s-|-" in the
            // compact form. The leading b keeps a badge apart from no badge even if its text is
            // empty or a dash. Selecting another item changes two strings, so two widgets are
            // remade.
            return std::string(compact ? "c|" : "t|") + model.library().displayNameForSource(id) +
                   "|" + (studio.state().selectedID == id ? "s" : "-") +
                   (model.library().isSourceParked(id) ? "p" : "-") + "|" +
                   (badge ? "b" + badge->toStdString() : "-");
        }
    }
    return {};
}

// Returns a widget without a parent; the list adopts it, places it and shows it. The row must
// carry the value that its kind calls for, as it is dereferenced without a test.
QWidget* StudioLibraryItems::make(const LibraryRow& row) {
    // The lambdas below capture the model through this reference instead of this, so they depend
    // on the model's lifetime and not on that of the struct.
    MediaStudioModel& target = studio;
    switch (row.kind) {
        case LibraryRow::Kind::header:
            return makeSectionHeader(row.text);
        case LibraryRow::Kind::emptyText:
            return makeLibraryHint(row.text);
        case LibraryRow::Kind::transition: {
            // Copied, because the widget's handlers outlive the row passed in.
            const CustomTransition transition = *row.transition;
            auto* widget = new TransitionRow(transition);
            QObject::connect(widget, &TransitionRow::tapped, widget,
                             [&target, transition] { target.openTransition(transition); });
            QObject::connect(widget->rehearseButton(), &QToolButton::clicked, widget,
                             [&target, transition] { target.rehearseTransition(transition); });
            offerMenu(widget, [&target, transition](QWidget* parent) {
                return makeTransitionMenu(target, transition, parent);
            });
            return widget;
        }
        case LibraryRow::Kind::overlay: {
            const OverlayItem overlay = *row.overlay;
            auto* widget = new OverlayRow(overlay);
            QObject::connect(widget, &OverlayRow::tapped, widget,
                             [&target, overlay] { target.stageOverlay(overlay); });
            offerMenu(widget, [&target, overlay](QWidget* parent) {
                return makeOverlayMenu(target, overlay, parent);
            });
            return widget;
        }
        case LibraryRow::Kind::source:
            break;
    }
    // Sources are handled after the switch, as the compact and the large form share their state,
    // gestures and menu and differ just in the widget class.
    AppModel& model = studio.model();
    const std::string id = row.source->id();
    const QString name = QString::fromStdString(model.library().displayNameForSource(id));
    const bool selected = studio.state().selectedID == id;
    const bool parked = model.library().isSourceParked(id);
    QWidget* widget;
    if (compact)
        widget = new CompactMediaRow(row.source, engine, clock, name, selected, parked,
                                     cueBadge(model, id));
    else
        widget = new SourceThumbnail(row.source, engine, clock, name, selected, parked,
                                     cueBadge(model, id));
    new ItemGestures(studio, id, widget);
    offerMenu(widget,
              [&target, id](QWidget* parent) { return makeMediaItemMenu(target, id, parent); });
    return widget;
}

// The actions hold the id and not the source, so an open menu does not keep a removed source
// alive.
QMenu* makeMediaItemMenu(MediaStudioModel& studio, const std::string& sourceID, QWidget* parent) {
    auto* menu = new QMenu(parent);
    AppModel& model = studio.model();
    menu->addAction(QStringLiteral("Rename…"), menu,
                    [&studio, sourceID] { studio.beginRename(sourceID); });
    // The cast yields null for other kinds of source and for a null pointer, and the entry is then
    // left out.
    if (std::dynamic_pointer_cast<LoopingVideoSource>(model.library().sourceWithID(sourceID))) {
        menu->addAction(symbolIcon("plus.square.on.square"),
                        QStringLiteral("Duplicate (independent cut)"), menu,
                        [&studio, sourceID] { studio.duplicateAsCut(sourceID); });
    }
    if (const auto cue = studio.cueForAsset(sourceID)) {
        // An asset that has a cue shows its name as a disabled line in place of the entry that
        // would make one.
        menu->addAction(menuText(cueLine(*cue)))->setEnabled(false);
    } else {
        menu->addAction(symbolIcon("sparkles.tv"), QStringLiteral("Fire from deck…"), menu,
                        [&studio, sourceID] { studio.makeCueFromItem(sourceID); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete from library"), menu,
                    [&studio, sourceID] { studio.requestDelete(sourceID); });
    return menu;
}

QMenu* makeTransitionMenu(MediaStudioModel& studio, const CustomTransition& transition,
                          QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Use as the TAKE transition"), menu,
                    [&studio, transition] { studio.useAsTakeTransition(transition); });
    // The tile is given the transition's id alone, whereas the TAKE entry above passes the whole
    // value.
    menu->addAction(
        symbolIcon("square.grid.3x3.square"), QStringLiteral("Add to deck (fire over program)"),
        menu, [&studio, id = transition.id] {
            studio.addDeckTile(DeckAction::withID(DeckAction::Case::fireTransition, id));
        });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), menu,
                    [&studio, id = transition.id] { studio.deleteTransition(id); });
    return menu;
}

QMenu* makeOverlayMenu(MediaStudioModel& studio, const OverlayItem& overlay, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Stage it"), menu,
                    [&studio, overlay] { studio.stageOverlay(overlay); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete overlay"), menu,
                    [&studio, id = overlay.id] { studio.deleteOverlay(id); });
    return menu;
}

}  // namespace qm
