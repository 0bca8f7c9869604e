#pragma once

#include <QImage>
#include <QWidget>

namespace qm {

// The studio drawn small: a list whose top row is selected beside a stage showing a glowing 3D
// "T".
class StudioArt : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kSize{146, 80};
    explicit StudioArt(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The turned letter and its glow, drawn once.
    QImage letter_;
    QImage glow_;
};

}  // namespace qm
