#pragma once

#include <QLabel>
#include <string>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace qm {

// A symbol that, while pulsing, fades from full opacity to 0.4 and back each second.
class PulsingSymbol : public QLabel {
    Q_OBJECT
  public:
    PulsingSymbol(std::string symbol, int size, QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    void setPulsing(bool pulsing);
    bool isPulsing() const;
    double opacity() const;

  private:
    std::string symbol_;
    int size_;
    QGraphicsOpacityEffect* effect_;
    QVariantAnimation* pulse_;
};

}  // namespace qm
