#pragma once

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

#include "ui/kit/GpuPreviewView.h"
#include "ui/main/MonitorLineup.h"

namespace qm {

class HostClock;

// A monitor of one canvas: a title row (symbol and title in the tint) over the picture,
// letterboxed at the monitor's aspect.
class CanvasMonitor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFps = 30;
    CanvasMonitor(const MonitorFace& face, double aspect,
                  GpuPreviewView::PixelBufferProvider provider, const HostClock& clock,
                  QWidget* parent = nullptr);

    // Sizes the monitor to a picture `pictureHeight` high plus its title row.
    void setPictureHeight(double pictureHeight);
    GpuPreviewView& picture() { return *picture_; }
    // Puts a small control at the trailing end of the title row.
    void addTitleAccessory(QWidget* accessory);
    // Makes the monitor take plain-text drops and hand their text to `onDrop`.
    void setDropHandler(std::function<void(const QString& text)> onDrop);
    // A text after the title; empty hides it.
    void setTrailingText(const QString& text);
    QLabel* trailingText() const { return trailing_; }
    // A clear button at the end of the title row that runs `onClear`.
    QToolButton* addClearButton(const QString& help, std::function<void()> onClear);
    // A view laid over the letterboxed picture, kept at its place and size.
    void setOverlay(QWidget* overlay);
    QWidget* overlay() const { return overlay_; }
    // Where the picture shows inside the monitor's picture view.
    QRect pictureRect() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    std::function<void(const QString&)> onDrop_;
    double aspect_;
    QHBoxLayout* titleRow_;
    QLabel* trailing_;
    GpuPreviewView* picture_;
    QWidget* overlay_ = nullptr;
};

}  // namespace qm
