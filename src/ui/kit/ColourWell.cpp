/*
 * Keeps one current colour in step between a small painted button and a colour dialog that exists
 * only while it is open. A click on the swatch opens the dialog; each colour change in the dialog
 * is stored, painted and emitted. A colour set from code goes to the swatch and the open dialog
 * instead, without an emission.
 */
#include "ui/kit/ColourWell.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace qm {

ColourWell::ColourWell(const QString& label, bool withAlpha, QColor fallback, QWidget* parent)
    : QWidget(parent),
      withAlpha_(withAlpha),
      fallback_(fallback),
      color_(fallback),
      swatch_(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel(label));
    row->addStretch(1);
    swatch_->setIconSize({36, 16});
    row->addWidget(swatch_);
    connect(swatch_, &QToolButton::clicked, this, &ColourWell::openDialog);
    paintSwatch();
}

void ColourWell::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    paintSwatch();
    if (dialog_) {
        // Without the blocker the dialog would report this colour through currentColorChanged, and
        // it would go out as `picked` like a choice of the user.
        const QSignalBlocker blocker(dialog_);
        dialog_->setCurrentColor(color_);
    }
}

void ColourWell::openDialog() {
    if (dialog_) {
        dialog_->raise();
        return;
    }
    dialog_ = new QColorDialog(color_, this);
    // Closing deletes the dialog instead of hiding it. The destroyed handler below then clears
    // dialog_, so the next click gets past the raise branch and builds a new dialog from color_.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    QColorDialog::ColorDialogOptions options = QColorDialog::DontUseNativeDialog;
    if (withAlpha_) options |= QColorDialog::ShowAlphaChannel;
    dialog_->setOptions(options);
    connect(dialog_, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
        color_ = picked.isValid() ? picked : fallback_;
        paintSwatch();
        emit this->picked(color_);
    });
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    dialog_->open();
}

void ColourWell::paintSwatch() {
    QPixmap pixmap(swatch_->iconSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the one-pixel outline on whole pixels: for the 36x16 icon the
    // box runs from 0.5 to 35.5 and from 0.5 to 15.5.
    const QRectF box = QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QColor(255, 255, 255, 60));
    painter.setBrush(withAlpha_ ? color_ : QColor(color_.red(), color_.green(), color_.blue()));
    painter.drawRoundedRect(box, 3, 3);
    painter.end();
    swatch_->setIcon(QIcon(pixmap));
}

}  // namespace qm
