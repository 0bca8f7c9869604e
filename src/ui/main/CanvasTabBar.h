#pragma once

#include <QWidget>

namespace qm {

class StudioSettings;
class TabButton;

// Chooses the canvas the editing views act on: "16:9 Horizontal" or "9:16 Vertical".
class CanvasTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit CanvasTabBar(StudioSettings& settings, QWidget* parent = nullptr);

    TabButton& horizontalTab() const { return *horizontal_; }
    TabButton& verticalTab() const { return *vertical_; }

  private:
    void refresh();

    StudioSettings& settings_;
    TabButton* horizontal_;
    TabButton* vertical_;
};

}  // namespace qm
