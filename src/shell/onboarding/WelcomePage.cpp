/*
 * Builds a static greeting in one column: an icon with a coloured shadow, a title, a description
 * and a row of pills. Equal stretches at both ends of the column share the spare height, which
 * keeps the group in the middle as the page is resized. Everything is set in the constructor, with
 * no connections and no later updates; only the pills paint themselves, as an outlined shape
 * behind their labels.
 */
#include "shell/onboarding/WelcomePage.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/ApplicationIcon.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// One reassurance in its outlined capsule.
class Pill : public QWidget {
  public:
    Pill(const char* symbol, const QString& text) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(13, 7, 13, 7);
        row->setSpacing(6);
        const QColor color = withAlpha(obText(), 0.85);
        auto* icon = new QLabel;
        // Rendered once for the pixel ratio at construction, and not again if the page later moves
        // to a screen with another ratio.
        icon->setPixmap(symbolPixmap(symbol, 12, color, devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addWidget(makeObLabel(text, obFont(12, QFont::Medium), color), 0, Qt::AlignVCenter);
        // Holds the pill at its content's size, so the spare width goes to the stretches beside
        // the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the one-wide outline isn't cut off at the widget's
        // edge. A pill 30 high has a box 29 high, and the radius of 14.5 makes its ends full half
        // circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        // Filled first, because the outline is translucent and has to lie over the fill.
        painter.fillPath(capsule, obRaised());
        painter.strokePath(capsule, QPen(withAlpha(Qt::white, 0.08), 1));
    }
};

QLabel* makeIcon() {
    auto* icon = new QLabel;
    icon->setPixmap(applicationIconPixmap(108));
    icon->setFixedSize(108, 108);
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(withAlpha(obAccent(), 0.35));
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 6);
    // The label takes ownership of the effect, and a widget holds one effect at a time: setting
    // another would delete this shadow.
    icon->setGraphicsEffect(shadow);
    return icon;
}

}  // namespace

WelcomePage::WelcomePage(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(makeIcon(), 0, Qt::AlignHCenter);
    column->addSpacing(18);
    column->addWidget(makeObLabel(QString::fromUtf8(kTitle), obFont(27, QFont::Bold), Qt::white), 0,
                      Qt::AlignHCenter);
    column->addSpacing(8);
    // The line break in the text is fixed, so the description reads as two lines whatever the
    // page's width.
    QLabel* description = makeObLabel(
        QStringLiteral("Quillmarrow mixes cameras, screens, media and audio into one live\n"
                       "program — for your calls, your streams, and your recordings."),
        obFont(14), withAlpha(obText(), 0.75));
    // Centres the two lines against each other inside the label; the alignment given to the column
    // below centres the label itself on the page.
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(description, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(10);
    // With its twin after the last pill, this keeps the pills together in the middle.
    pills->addStretch(1);
    pills->addWidget(new Pill("timer", QStringLiteral("About 2 minutes")));
    pills->addWidget(new Pill("checkmark.seal", QStringLiteral("Every step optional")));
    pills->addWidget(new Pill("gearshape", QStringLiteral("All of it in Settings later")));
    pills->addStretch(1);
    column->addLayout(pills);
    column->addStretch(1);
}

}  // namespace qm
