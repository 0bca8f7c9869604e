#pragma once

#include <QAbstractButton>

#include "outputs/StreamPlatform.h"

namespace qm {

// A platform choice in the destination editor: its symbol over its name on a rounded tile,
// tinted and outlined in the accent colour while selected.
class PlatformTile : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PlatformTile(StreamPlatform platform, QWidget* parent = nullptr);
    StreamPlatform platform() const { return platform_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StreamPlatform platform_;
    bool selected_ = false;
};

}  // namespace qm
