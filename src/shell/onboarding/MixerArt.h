#pragma once

#include <QWidget>

namespace qm {

// The mixing surface drawn small: the red-outlined program monitor with a presenter and a lower
// third, the green-outlined preview with a layout sketch, and four scene tiles below.
class MixerArt : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kSize{156, 78};
    explicit MixerArt(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
