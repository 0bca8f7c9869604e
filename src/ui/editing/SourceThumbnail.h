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

// The source's live picture, 4 frames a second, holding the source weakly: once it is removed the
// picture shows the clear colour.
GpuPreviewView* makeLiveSourcePicture(const std::shared_ptr<BaseSource>& source,
                                      const CompositorEngine& engine, const HostClock& clock);

// One large library tile: the source's live picture (4 frames a second), its name, the
// selection outline, the parked dot and the cue badge. Holds the source weakly: a removed
// source shows the clear colour until the tile goes.
class SourceThumbnail : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFps = 4;
    static constexpr const char* kParkedHelp = "Parked — using no resources";

    SourceThumbnail(const std::shared_ptr<BaseSource>& source, const CompositorEngine& engine,
                    const HostClock& clock, const QString& name, bool selected, bool parked,
                    std::optional<QString> cueName, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    GpuPreviewView* picture() const { return picture_; }
    QWidget* parkedDot() const { return parkedDot_; }
    QLabel* cueBadge() const { return cueBadge_; }

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool selected_;
    GpuPreviewView* picture_;
    QWidget* parkedDot_ = nullptr;
    QLabel* cueBadge_ = nullptr;
};

}  // namespace qm
