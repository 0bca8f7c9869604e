#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace qm {

// A small lamp with its word: a 7-point dot and a bold 10-point label, both in the light's
// colour while on, faded secondary while off.
class StatusLight : public QWidget {
    Q_OBJECT
  public:
    StatusLight(const QString& text, QColor color, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    QColor dotColor() const;

  private:
    class Dot;
    QColor color_;
    bool on_ = false;
    Dot* dot_;
    QLabel* label_;
};

}  // namespace qm
