#pragma once

#include <QColor>
#include <QToolButton>
#include <string>

namespace qm {

// The look both tab bars share: symbol and title, semibold in the tint on the tint at 22 %
// when selected, else regular in the secondary colour on clear.
class TabButton : public QToolButton {
    Q_OBJECT
  public:
    static constexpr double kSelectedFill = 0.22;

    TabButton(const std::string& symbol, const QString& title, QColor tint, int verticalPadding,
              QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }

  private:
    std::string symbol_;
    QColor tint_;
    int verticalPadding_;
    bool selected_ = false;
};

}  // namespace qm
