/*
 * Draws a small lamp beside its label and switches both between lit and faded. The label is given
 * its colour on each switch, whereas the dot asks the light for its colour every time it paints,
 * so it only needs a repaint.
 */
#include "ui/panels/StatusLight.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

class StatusLight::Dot : public QWidget {
  public:
    // Only the reference is stored here, as the light is still being constructed; it is first read
    // when painting.
    explicit Dot(StatusLight& light) : light_(light) { setFixedSize(7, 7); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(light_.dotColor());
        p.drawEllipse(rect());
    }

  private:
    StatusLight& light_;
};

namespace {

QColor secondaryAt(double opacity) {
    return withOpacity(foregroundColor(Foreground::secondary), opacity);
}

}  // namespace

StatusLight::StatusLight(const QString& text, QColor color, QWidget* parent)
    : QWidget(parent), color_(color), dot_(new Dot(*this)), label_(new QLabel(text)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_->setFont(systemFont(10, QFont::Bold));
    layout->addWidget(dot_);
    layout->addWidget(label_);
    // Gives the label its faded colour, which it would otherwise lack until the first switch.
    setOn(false);
}

QColor StatusLight::dotColor() const { return on_ ? color_ : secondaryAt(0.3f); }

void StatusLight::setOn(bool on) {
    on_ = on;
    setTextColor(*label_, on ? color_ : secondaryAt(0.6f));
    dot_->update();
}

}  // namespace qm
