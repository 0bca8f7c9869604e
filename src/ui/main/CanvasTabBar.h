#pragma once

#include <QWidget>

namespace qm {

class AppModel;
class TabButton;

// Chooses the canvas the editing views act on: "16:9 Horizontal" or "9:16 Vertical".
class CanvasTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit CanvasTabBar(AppModel& model, QWidget* parent = nullptr);

    TabButton& horizontalTab() const { return *horizontal_; }
    TabButton& verticalTab() const { return *vertical_; }

  private:
    void refresh();

    AppModel& model_;
    TabButton* horizontal_;
    TabButton* vertical_;
};

}  // namespace qm
