#pragma once

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace qm {

class BaseSource;
class CompositorEngine;
class GpuPreviewView;
class HostClock;

// One compact library row: a small live picture (4 frames a second, the source held weakly),
// the kind's symbol, the name, the cue badge and the parked dot, on the accent colour while
// selected.
class CompactMediaRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 36;
    static constexpr int kPictureWidth = 52;
    static constexpr int kPictureHeight = 30;

    CompactMediaRow(const std::shared_ptr<BaseSource>& source, const CompositorEngine& engine,
                    const HostClock& clock, const QString& name, bool selected, bool parked,
                    std::optional<QString> cueName, QWidget* parent = nullptr);

    GpuPreviewView* picture() const { return picture_; }
    QWidget* parkedDot() const { return parkedDot_; }
    QLabel* cueBadge() const { return cueBadge_; }
    bool isSelected() const { return selected_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool selected_;
    GpuPreviewView* picture_;
    QWidget* parkedDot_ = nullptr;
    QLabel* cueBadge_ = nullptr;
};

}  // namespace qm
