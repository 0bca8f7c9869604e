/*
 * Shows one look as a clickable tile that draws its own background and holds a picture box, a name
 * and an effect count. The box paints the look's symbol until setImage hands it a picture. The
 * first show emits firstShown, so an owner can wait with rendering until then. Clicks and menu
 * entries go to the given actions, of which apply has to be set because it is called unchecked.
 */
#include "ui/inspector/LookTile.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/inspector/LayerInspectorRules.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kThumbnailHeight = 78;

// The thumbnail box: black at 25 % under the picture or the centred symbol, in rounded corners.
class ThumbnailBox : public QWidget {
  public:
    explicit ThumbnailBox(QString symbol) : symbol_(std::move(symbol)) {
        setFixedHeight(kThumbnailHeight);
        setMinimumWidth(40);
    }
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(rect(), QColor(0, 0, 0, 64));
        if (!image_.isNull()) {
            // The picture is stretched to the whole box, whatever its own proportions.
            painter.drawImage(QRectF(rect()), image_);
            return;
        }
        const int side = 24;
        const QPixmap icon =
            symbolPixmap(symbol_.toStdString(), side, foregroundColor(Foreground::secondary),
                         devicePixelRatioF());
        painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), icon);
    }

  private:
    QString symbol_;
    QImage image_;
};

}  // namespace

LookTile::LookTile(const VideoEffectPreset& look, Actions actions, QWidget* parent)
    : QFrame(parent),
      actions_(std::move(actions)),
      thumbnail_(new ThumbnailBox(QString::fromStdString(look.symbol))),
      name_(makePlainLabel(QString::fromStdString(look.name))) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(thumbnail_);
    QFont nameFont = textFont(TextStyle::callout);
    nameFont.setWeight(QFont::Medium);
    name_->setFont(nameFont);
    name_->setAlignment(Qt::AlignHCenter);
    column->addWidget(name_);
    auto* count = new QLabel(effectCountText(look.filters.size()));
    count->setFont(textFont(TextStyle::caption2));
    count->setAlignment(Qt::AlignHCenter);
    setForeground(*count, Foreground::secondary);
    column->addWidget(count);
}

void LookTile::setImage(const QImage& image) {
    // A null image leaves the symbol or the earlier picture standing and hasImage_ unchanged.
    if (image.isNull()) return;
    hasImage_ = true;
    // The cast holds because the constructor creates a ThumbnailBox for this member, whose type is
    // local to this file.
    static_cast<ThumbnailBox*>(thumbnail_)->setImage(image);
}

QString LookTile::name() const { return name_->text(); }

QMenu* LookTile::makeMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Apply"), menu, actions_.apply);
    // Built-in looks come without these two closures, so their menu ends at Apply.
    if (actions_.rename) menu->addAction(QStringLiteral("Rename…"), menu, actions_.rename);
    if (actions_.remove) menu->addAction(QStringLiteral("Delete"), menu, actions_.remove);
    return menu;
}

void LookTile::mousePressEvent(QMouseEvent* event) {
    // Taking the press is what brings the release here.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void LookTile::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the tile cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        actions_.apply();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void LookTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LookTile::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // exchange sets the flag and returns its former value, so hiding and showing the tile again
    // emits nothing.
    if (!std::exchange(shown_, true)) emit firstShown();
}

void LookTile::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the one-pixel outline falls on whole pixels and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 20), 1));
    painter.setBrush(QColor(0, 0, 0, 46));
    painter.drawRoundedRect(box, 10, 10);
    // QFrame's handler opens a painter of its own on this widget, and two cannot be active at
    // once.
    painter.end();
    QFrame::paintEvent(event);
}

}  // namespace qm
