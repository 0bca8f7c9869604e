/*
 * Draws a fixed-size miniature from two cached images and some plain shapes. The letter is
 * rendered once as a path turned in space, its glow is derived from that image, and painting then
 * only places both over the stage. The letter has to exist before the glow, which holds because
 * its member is declared first.
 */
#include "shell/onboarding/StudioArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/SoftBlur.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kGlowRadius = 7;
constexpr QSize kStage{96, 80};

QImage turnedLetter() {
    QFont serif(QStringLiteral("Noto Serif"));
    serif.setPixelSize(34);
    serif.setWeight(QFont::Bold);
    serif.setItalic(true);
    QPainterPath letter;
    letter.addText(0, 0, serif, QStringLiteral("T"));
    const QPointF centre = letter.boundingRect().center();
    // The product applies the left transform first: the letter's centre moves to the origin, then
    // the turn of 18 degrees about the vertical axis happens there. Without the shift it would
    // swing about the text's baseline start and end up off centre.
    const QTransform turn =
        QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(18, Qt::YAxis);
    letter = turn.map(letter);
    QImage image(kStage, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kStage.width() / 2.0, kStage.height() / 2.0);
    // Taken again after the turn, so the gradient runs over exactly the height of the shape being
    // filled.
    const QRectF bounds = letter.boundingRect();
    QLinearGradient fill(0, bounds.top(), 0, bounds.bottom());
    fill.setColorAt(0, obAccent());
    fill.setColorAt(1, obPrimaryBottom());
    painter.fillPath(letter, fill);
    return image;
}

}  // namespace

StudioArt::StudioArt(QWidget* parent)
    : QWidget(parent),
      letter_(turnedLetter()),
      glow_(blurredAlphaGlow(letter_, kGlowRadius, withAlpha(obAccent(), 0.5))) {
    setFixedSize(kSize);
}

void StudioArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Four rows of 15 with three gaps of 4 make 72, which leaves (80 - 72) / 2 = 4 above and
    // below. The rows start at 4, 23, 42 and 61, each step of 19 being one row and one gap.
    const qreal listHeight = 4 * 15 + 3 * 4;
    qreal y = (kSize.height() - listHeight) / 2;
    for (int row = 0; row < 4; ++row) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, y, 44, 15), 3, 3);
        painter.fillPath(path, obWell());
        if (row == 0) {
            // Inset by half a pixel so that the one-wide pen stays inside the row's edge.
            QPainterPath outline;
            outline.addRoundedRect(QRectF(0.5, y + 0.5, 43, 14), 3, 3);
            painter.strokePath(outline, QPen(obAccent(), 1));
        }
        y += 19;
    }
    const QRectF stage(50, 0, kStage.width(), kStage.height());
    QPainterPath well;
    well.addRoundedRect(stage, 4, 4);
    painter.fillPath(well, obWell());
    painter.save();
    painter.setClipPath(well);
    // The glow starts at (43, -7), left of and above the stage, so the clip is what keeps it off
    // the list. The letter goes on top of it.
    painter.drawImage(stage.topLeft() - QPointF(kGlowRadius, kGlowRadius), glow_);
    painter.drawImage(stage.topLeft(), letter_);
    painter.restore();
}

}  // namespace qm
