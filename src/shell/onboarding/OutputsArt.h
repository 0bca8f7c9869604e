#pragma once

#include <QWidget>

namespace qm {

// The outputs drawn small: one program picture fanning out to calls, streaming, recording and
// NDI. In a narrow card the chips draw closer together.
class OutputsArt : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kNaturalSize{176, 102};
    explicit OutputsArt(QWidget* parent = nullptr);

    QSize sizeHint() const override { return kNaturalSize; }
    QSize minimumSizeHint() const override { return {4 * 38, kNaturalSize.height()}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
