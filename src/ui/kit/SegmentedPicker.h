#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace qm {

// One choice among a few, as a row of checkable buttons; `chosen` carries the button's index.
class SegmentedPicker : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedPicker(const QStringList& titles, QWidget* parent = nullptr);

    // Shows a choice without sending it; an index of no button shows none chosen.
    void setCurrent(int index);
    int current() const;
    QToolButton* button(int index) const;

  signals:
    void chosen(int index);

  private:
    QButtonGroup* group_;
};

}  // namespace qm
