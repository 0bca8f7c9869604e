#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLayout;

namespace qm {

class StatusDot;

// A status page line: an 8-point dot, a label, and a value at the far end.
class StatusRowView : public QWidget {
    Q_OBJECT
  public:
    StatusRowView(const QColor& dot, const QString& label, const QString& value,
                  QWidget* parent = nullptr);
    StatusDot* dot() const { return dot_; }
    QLabel* label() const { return label_; }
    QLabel* value() const { return value_; }

  private:
    StatusDot* dot_;
    QLabel* label_;
    QLabel* value_;
};

// A status page section's header: its symbol at 18 points in `tint`, its title, then space
// that later widgets (a button) sit after.
QHBoxLayout* statusSectionHeader(const QWidget& owner, const char* symbol, const QColor& tint,
                                 const QString& title);

// The status rows among `layout`'s widgets, in order.
std::vector<StatusRowView*> statusRowsIn(const QLayout& layout);

}  // namespace qm
