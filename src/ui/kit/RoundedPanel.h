#pragma once

#include <QColor>
#include <QWidget>

namespace qm {

// A rounded rectangle filled with one colour behind its children: control panels sit on black
// at low opacity. A radius of half the height makes a capsule.
class RoundedPanel : public QWidget {
    Q_OBJECT
  public:
    explicit RoundedPanel(QColor fill = blackAt(12), qreal radius = 8, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setRadius(qreal radius);
    QColor fill() const { return fill_; }
    qreal radius() const { return radius_; }

    // Black at `percent` % opacity.
    static QColor blackAt(int percent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    qreal radius_;
};

}  // namespace qm
