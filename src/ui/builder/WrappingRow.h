#pragma once

#include <QWidget>

class QBoxLayout;

namespace qm {

// Two clusters side by side while the width holds both, the second under the first when it
// does not, so a narrow pane never cuts a control off or scrolls sideways.
class WrappingRow : public QWidget {
    Q_OBJECT
  public:
    // Side by side, the growing cluster takes the spare width.
    enum class Grow { lead, trail, both };

    WrappingRow(QWidget* lead, QWidget* trail, int spacing, Grow grow = Grow::lead,
                QWidget* parent = nullptr);

    bool isStacked() const;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool fits(int width) const;

    QWidget* lead_;
    QWidget* trail_;
    QBoxLayout* layout_;
};

}  // namespace qm
