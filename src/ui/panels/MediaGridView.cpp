/*
 * Lays out one card per media source in an adaptive grid and turns card input into calls on the
 * callbacks it was given. A card emits the same signals whether a request starts from its caption
 * buttons or its context menu, and the grid connects them to the callbacks, with a rename going
 * through a dialog first. Cards and handlers hold sources weakly or by ID, so a card still on
 * screen does not keep a removed source alive. The card itself tells a click from a drag, which
 * carries the source's ID as text.
 */
#include "ui/panels/MediaGridView.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "scene/BaseSource.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/DialogButtons.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kRadius = 8;

// The card's outline, painted over its picture and caption; it takes no input.
class CardOutline : public QWidget {
  public:
    // The flag is fixed here, so a changed selection needs a new outline. Mouse input passes
    // through, or this widget would cover the caption buttons.
    CardOutline(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = selected_ ? themeColor(ThemeColor::accent) : QColor(255, 255, 255, 31);
        const qreal line = selected_ ? 3 : 1;
        painter.setPen(QPen(colour, line));
        painter.setBrush(Qt::NoBrush);
        // Half the line width, 1.5 for the selected line of 3, keeps the whole stroke inside the
        // widget.
        const qreal inset = line / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius,
                                kRadius);
    }

  private:
    bool selected_;
};

// Keeps its 16:9 shape at whatever width the card gets.
class PictureBox : public QWidget {
  public:
    explicit PictureBox(QWidget* picture) {
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        // A starting height for the narrowest card, until the first resize gives the real width.
        setFixedHeight(MediaGridView::kMinCardWidth * 9 / 16);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(picture);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Multiplies before dividing, as 9 / 16 alone is 0 in integers: a width of 200 gives 112.
        // The height depends on the width only, so the resize this causes sets the same height
        // again and ends there.
        setFixedHeight(width() * 9 / 16);
    }
};

QToolButton* captionButton(std::string_view symbol, const QString& help) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize({12, 12});
    button->setToolTip(help);
    // Without its own cursor the button would show the card's pointing hand.
    button->setCursor(Qt::ArrowCursor);
    return button;
}

}  // namespace

MediaGridView::MediaGridView(const std::vector<std::shared_ptr<BaseSource>>& media, Actions actions,
                             std::optional<std::string> selectedID, const HostClock& clock,
                             QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      grid_(new AdaptiveGrid(kMinCardWidth, kSpacing)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(grid_);
    column->addStretch(1);
    std::vector<QWidget*> cells;
    for (const auto& source : media) {
        // Reads the member, as the parameter was moved from above. With no selected ID the
        // comparison is false for every source, so no card is marked.
        auto* card =
            new MediaCard(source, actions_.name(*source), selectedID == source->id(), clock);
        // The handlers below lock this on each signal and do nothing once the source is gone.
        std::weak_ptr<BaseSource> weak = source;
        connect(card, &MediaCard::clicked, this, [this, weak] {
            if (auto alive = weak.lock()) actions_.onSelect(alive);
        });
        connect(card, &MediaCard::renameRequested, this, [this, weak] {
            if (auto alive = weak.lock()) beginRename(alive);
        });
        connect(card, &MediaCard::deleteRequested, this, [this, weak] {
            if (auto alive = weak.lock()) actions_.onDelete(alive);
        });
        const std::string id = source->id();
        // Needs just the ID, so it does not check that the source still exists; the callback is
        // optional and tested at the time of the call.
        connect(card, &MediaCard::makeCueRequested, this, [this, id] {
            if (actions_.onMakeCue) actions_.onMakeCue(id);
        });
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, card, [this, card](const QPoint& at) {
            // The cue entry appears only when there is a callback to serve it.
            QMenu* menu = card->makeContextMenu(bool(actions_.onMakeCue), card);
            // The popup call returns at once, so the menu cannot live on the stack and deletes
            // itself when closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(card->mapToGlobal(at));
        });
        cards_.push_back(card);
        cells.push_back(card);
    }
    grid_->setCells(std::move(cells));
}

void MediaGridView::beginRename(const std::shared_ptr<BaseSource>& source) {
    // Closes an earlier rename first, so two of these dialogs do not stand open together.
    if (renameDialog_) renameDialog_->close();
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Rename Media"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Rename Media"));
    title->setFont(textFont(TextStyle::headline));
    column->addWidget(title);
    auto* field = new QLineEdit(actions_.name(*source));
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setMinimumWidth(240);
    column->addWidget(field);
    QPushButton* rename = addCancelAndConfirm(*column, *dialog, QStringLiteral("Rename"));
    // The dialog stays open after this method returns; it keeps the ID rather than the source and
    // passes that to the callback.
    const std::string id = source->id();
    connect(rename, &QPushButton::clicked, dialog, [this, dialog, field, id] {
        actions_.onRename(id, field->text());
        dialog->accept();
    });
    renameDialog_ = dialog;
    // With the old name selected, typing replaces it.
    field->selectAll();
    dialog->open();
}

MediaCard::MediaCard(const std::shared_ptr<BaseSource>& source, const QString& name, bool selected,
                     const HostClock& clock, QWidget* parent)
    : QWidget(parent), id_(source->id()), selected_(selected) {
    setMinimumWidth(MediaGridView::kMinCardWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The preview asks for a picture through this weak reference and gets an empty buffer after
    // the source is gone.
    std::weak_ptr<BaseSource> weak = source;
    picture_ = new GpuPreviewView(
        [weak]() -> PixelBufferRef {
            if (auto alive = weak.lock()) return alive->latestPixelBuffer();
            return {};
        },
        MediaGridView::kFps, clock);
    // Lets presses on the picture reach the card, which handles clicks and drags.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(new PictureBox(picture_));

    auto* caption = new RoundedPanel(RoundedPanel::blackAt(60), 0);
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(caption);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    auto* kind = new QLabel;
    kind->setPixmap(symbolPixmap(symbol(source->kind()), 11, foregroundColor(Foreground::primary),
                                 devicePixelRatioF()));
    row->addWidget(kind);
    name_ = makePlainLabel(name);
    name_->setFont(textFont(TextStyle::caption));
    name_->setMinimumWidth(1);
    // An ignored width hint keeps a long name from widening the card; the label gets what the icon
    // and buttons leave.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1);
    rename_ = captionButton("pencil", QStringLiteral("Rename"));
    delete_ = captionButton("trash", QStringLiteral("Delete"));
    row->addWidget(rename_);
    row->addWidget(delete_);
    column->addWidget(caption);
    connect(rename_, &QToolButton::clicked, this, &MediaCard::renameRequested);
    connect(delete_, &QToolButton::clicked, this, &MediaCard::deleteRequested);

    // Not part of the column layout, so it can cover picture and caption alike; the resize handler
    // gives it its size.
    outline_ = new CardOutline(selected_, this);
    outline_->raise();
}

// The caller owns the result until it hands it to a drag, which then takes it over.
QMimeData* MediaCard::dragData() const {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(id_));
    return data;
}

// Entries relay to the card's own signals, so the menu and the caption buttons end in the same
// handlers.
QMenu* MediaCard::makeContextMenu(bool offerCue, QWidget* parent) const {
    auto* menu = new QMenu(parent);
    if (offerCue) {
        connect(menu->addAction(symbolIcon("sparkles.tv"), QStringLiteral("Fire from deck…")),
                &QAction::triggered, this, &MediaCard::makeCueRequested);
    }
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this,
            &MediaCard::renameRequested);
    menu->addSeparator();
    connect(menu->addAction(symbolIcon("trash"), QStringLiteral("Delete")), &QAction::triggered,
            this, &MediaCard::deleteRequested);
    return menu;
}

void MediaCard::mousePressEvent(QMouseEvent* event) {
    // Remembers where a left press began, in card coordinates; while this is set, the press may
    // still become a click or a drag.
    if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void MediaCard::mouseMoveEvent(QMouseEvent* event) {
    // The distance is across plus down: with a start distance of 10, moving 6 right and 4 down
    // begins a drag.
    if (pressAt_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *pressAt_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared before the drag runs its own event loop, so a release that follows does not
        // count as a click.
        pressAt_.reset();
        auto* drag = new QDrag(this);
        drag->setMimeData(dragData());
        drag->setPixmap(picture_->grab().scaledToWidth(120));
        drag->exec(Qt::CopyAction);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void MediaCard::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press that did not turn into a drag and a release still inside the
    // card; sliding off before letting go cancels it.
    const bool click = pressAt_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressAt_.reset();
    if (click) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void MediaCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout sizes the outline, so it must follow the card here.
    outline_->setGeometry(rect());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // Cuts the square corners off the card and its children, picture included; the mask is rebuilt
    // at each resize because it does not scale with the widget.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace qm
