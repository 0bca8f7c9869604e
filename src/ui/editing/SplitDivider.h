#pragma once

#include <QWidget>
#include <optional>

namespace qm {

// The strip between two stacked panes: reports a drag's vertical translation from where it
// started, and its end.
class SplitDivider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 8;
    explicit SplitDivider(QWidget* parent = nullptr);

  signals:
    void dragged(double translation);
    void dragEnded();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<double> pressY_;
};

}  // namespace qm
