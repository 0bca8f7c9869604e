/*
 * Draws one layout as a grid cell or a list row and turns mouse input into signals. Both shapes
 * share the same labels, badges and buttons, arranged differently by the constructor; show then
 * fills them from a layout and may be called again for another. In a grid cell a left press is
 * remembered until it becomes either a drag, once the pointer has moved far enough, or a click on
 * release. The outline is a separate child because the cell's own painting lies beneath its
 * children.
 */
#include "ui/inspector/LayoutCell.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/inspector/LayoutThumbnail.h"
#include "ui/inspector/LayoutsMenu.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kCellRadius = 6;
constexpr int kBadgeSize = 12;

QLabel* badge(const char* symbol, ThemeColor colour, const QString& tooltip) {
    auto* label = new QLabel;
    label->setPixmap(
        symbolPixmap(symbol, kBadgeSize, themeColor(colour), label->devicePixelRatioF()));
    // The tooltip is also what badges() reports, so changing it changes that list.
    label->setToolTip(tooltip);
    return label;
}

QToolButton* cellButton(const char* symbol, const QString& name) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, foregroundColor(Foreground::secondary)));
    button->setIconSize({13, 13});
    button->setAccessibleName(name);
    return button;
}

// The cell's outline, drawn over the thumbnail and name bar.
class CellOutline : public QWidget {
  public:
    explicit CellOutline(QWidget* cell) : QWidget(cell) {
        // The outline covers the whole cell, so without this it would take the presses meant for
        // the cell and its buttons.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLoaded(bool loaded) {
        loaded_ = loaded;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = loaded_ ? themeColor(ThemeColor::yellow) : QColor(255, 255, 255);
        outline.setAlphaF(loaded_ ? 0.9f : 0.12f);
        const double width = loaded_ ? 2 : 1;
        // The corners outside the rounded shape take the panel's colour, as if clipped.
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCellRadius, kCellRadius);
        painter.fillPath(outside.subtracted(shape), palette().color(QPalette::Window));
        painter.setPen(QPen(outline, width));
        // A pen is centred on its path; moving the path in by half the width, 1 for a loaded
        // cell's 2, keeps the stroke inside the widget.
        const double inset = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCellRadius,
                                kCellRadius);
    }

  private:
    bool loaded_ = false;
};

}  // namespace

QString layoutDragText(const Uuid& id) {
    return QStringLiteral("scene:") + QString::fromStdString(id.toString()).toUpper();
}

LayoutCell::LayoutCell(Shape shape, QWidget* parent)
    : QWidget(parent),
      shape_(shape),
      thumbnail_(new LayoutThumbnail),
      name_(makePlainLabel(QString())),
      loadedBadge_(badge("pencil.circle.fill", ThemeColor::yellow,
                         QStringLiteral("Loaded for editing — changes auto-save into this scene"))),
      transitionBadge_(badge("wand.and.stars", ThemeColor::accent,
                             QStringLiteral("Has an assigned transition"))),
      verticalBadge_(
          badge("rectangle.portrait.fill", ThemeColor::purple,
                QStringLiteral("Has an embedded 9:16 design — loading switches BOTH outputs"))) {
    auto* rename = cellButton("pencil", QStringLiteral("Rename"));
    auto* remove = cellButton("trash", QStringLiteral("Delete"));
    connect(rename, &QToolButton::clicked, this, &LayoutCell::renameRequested);
    connect(remove, &QToolButton::clicked, this, &LayoutCell::deleteRequested);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(shape == Shape::gridCell ? 4 : 8);
    if (shape == Shape::listRow) {
        thumbnail_->setFixedSize(46, 26);
        bar->addWidget(thumbnail_);
        name_->setFont(textFont(TextStyle::callout));
        bar->addWidget(name_, 1);
    }
    // Where the name falls depends on this point: a list row has added it before the badges, a
    // grid cell adds it after them.
    for (QLabel* b : {loadedBadge_, transitionBadge_, verticalBadge_}) bar->addWidget(b);
    // A long name is cut at the cell's edge rather than widening the column.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (shape == Shape::gridCell) {
        name_->setFont(textFont(TextStyle::caption));
        bar->addWidget(name_, 1);
    }
    bar->addWidget(rename);
    bar->addWidget(remove);

    if (shape == Shape::gridCell) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(thumbnail_);
        auto* nameBar = new QWidget;
        nameBar->setObjectName(QStringLiteral("nameBar"));
        nameBar->setAutoFillBackground(true);
        QPalette palette = nameBar->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 153));
        nameBar->setPalette(palette);
        bar->setContentsMargins(5, 4, 5, 4);
        nameBar->setLayout(bar);
        column->addWidget(nameBar);
        // The outline stays out of the layout, since it must overlap the other children;
        // resizeEvent gives it its geometry and keeps it on top.
        outline_ = new CellOutline(this);
        // A cell is as tall as its picture and name bar, also beside a taller portrait cell.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    } else {
        bar->setContentsMargins(8, 0, 8, 0);
        setLayout(bar);
        setFixedHeight(kRowHeight);
    }
}

// This overload hides QWidget::show() for calls made on a LayoutCell; setVisible still shows the
// widget itself.
void LayoutCell::show(const MixerScene& layout, bool loaded, bool selected) {
    // Compared before the members are overwritten, otherwise no change would be seen.
    const bool repaint = loaded != loaded_ || selected != selected_;
    layout_ = layout;
    loaded_ = loaded;
    selected_ = selected;
    name_->setText(QString::fromStdString(layout.name));
    thumbnail_->setPortrait(isVerticalOnly(layout));
    // The height follows the orientation set just above: at a width of 160 it is 90 for landscape
    // and 284 for portrait.
    if (shape_ == Shape::gridCell) thumbnail_->setFixedHeight(thumbnail_->heightForWidth(width()));
    loadedBadge_->setVisible(loaded);
    transitionBadge_->setVisible(layout.transition.has_value());
    verticalBadge_->setVisible(hasVerticalDesign(layout) && !layout.layers.empty());
    if (outline_) static_cast<CellOutline*>(outline_)->setLoaded(loaded);
    if (repaint) update();
}

QStringList LayoutCell::badges() const {
    QStringList shown;
    // isHidden tells whether the badge itself is hidden; isVisible would also be false for a shown
    // badge in a cell that isn't on screen.
    for (QLabel* b : {loadedBadge_, transitionBadge_, verticalBadge_})
        if (!b->isHidden()) shown << b->toolTip();
    return shown;
}

void LayoutCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Only list rows are filled here; a grid cell's look comes from its thumbnail, name bar and
    // outline.
    if (shape_ == Shape::listRow) {
        QColor fill = selected_ ? themeColor(ThemeColor::accent) : QColor(255, 255, 255);
        fill.setAlphaF(selected_ ? 0.2f : 0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, kCellRadius, kCellRadius);
        return;
    }
}

void LayoutCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width needs a new height, or black bars would appear around the picture.
    if (shape_ == Shape::gridCell) thumbnail_->setFixedHeight(thumbnail_->heightForWidth(width()));
    if (outline_) {
        outline_->setGeometry(rect());
        outline_->raise();
    }
}

void LayoutCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

// Movement is the sum of both axes: with a start distance of 10, 6 across and 5 down starts a
// drag. List rows never start one.
void LayoutCell::mouseMoveEvent(QMouseEvent* event) {
    if (shape_ != Shape::gridCell || !pressedAt_ ||
        (event->position().toPoint() - *pressedAt_).manhattanLength() <
            QApplication::startDragDistance())
        return;
    // exec doesn't return until the drag ends; clearing the press first prevents a second drag and
    // keeps a later release from counting as a click.
    pressedAt_.reset();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(layoutDragText(layout_.id));
    drag->setMimeData(data);
    drag->setPixmap(thumbnail_->grab().scaledToWidth(96));
    drag->exec(Qt::CopyAction);
}

void LayoutCell::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the reset below. In a grid cell the press is still set only if no drag began, so
    // a small wobble within the start distance counts as a click.
    const bool click = pressedAt_ && event->button() == Qt::LeftButton;
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
    if (click && shape_ == Shape::gridCell) emit clicked();
}

void LayoutCell::contextMenuEvent(QContextMenuEvent* event) {
    emit menuRequested(event->globalPos());
}

}  // namespace qm
