#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace qm {

// The grabber that resizes the studio's lower pane: 80 × 5, taking the pointer 8 points around
// it, with the up-down cursor over it. A drag starts past 10 points and reports its vertical
// translation from where it began.
class PaneGrabber : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 5;
    static constexpr int kReach = 8;
    static constexpr int kStartDistance = 10;

    explicit PaneGrabber(QWidget* parent = nullptr);

  signals:
    void dragChanged(double translation);
    void dragEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<QPointF> pressAt_;
    bool dragging_ = false;
};

// Flexible space, the grabber, flexible space and a small close button with the title.
class PaneHandleRow : public QWidget {
    Q_OBJECT
  public:
    PaneHandleRow(const QString& title, std::function<void()> close, QWidget* parent = nullptr);

    PaneGrabber* grabber() const { return grabber_; }
    QPushButton* closeButton() const { return close_; }

  private:
    PaneGrabber* grabber_;
    QPushButton* close_;
};

}  // namespace qm
