#pragma once

#include <QWidget>
#include <vector>

namespace qm {

class ChatTabButton;

// The tab buttons side by side in one row that never asks for more width than it gets: when
// their names do not fit, the widest give way first, down to thin pills, so any number of tabs
// shares the row without widening the window.
class ChatTabRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSpacing = 6;

    explicit ChatTabRow(QWidget* parent = nullptr);

    // Takes the buttons as children, in order, replacing the ones before.
    void setButtons(std::vector<ChatTabButton*> buttons);
    const std::vector<ChatTabButton*>& buttons() const { return buttons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // A button's name changing weight asks for a new size.
    bool event(QEvent* event) override;

  private:
    void layOut();

    std::vector<ChatTabButton*> buttons_;
};

// The widths that share `available` among buttons that would like `wanted`: each gets at most
// what it wants, and what is short is taken from the widest first.
std::vector<int> sharedWidths(const std::vector<int>& wanted, int available);

}  // namespace qm
