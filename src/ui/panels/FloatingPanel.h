#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

namespace qm {

// A floating tool window of the control surfaces: above other windows, shown without taking
// the keyboard, moved by a drag on its background. `onClose` runs when the operator closes it;
// the window is only hidden, for the next show.
class FloatingPanel : public QWidget {
    Q_OBJECT
  public:
    explicit FloatingPanel(const QString& title, QWidget* parent = nullptr);

    // Puts the window above every other top-level one, override-redirect ones included (X11).
    void restackOnTop();

    std::function<void()> onClose;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<QPoint> dragOffset_;
};

}  // namespace qm
