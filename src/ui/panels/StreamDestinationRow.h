#pragma once

#include <QWidget>

#include "outputs/StreamPanelModel.h"

class QLabel;
class QPushButton;

namespace qm {

class HealthLine;
class StatusDot;

// One destination in the streaming popover: status dot, platform symbol, name with the
// "TEST" badge, status line, health line and the go-live button; "Edit…" and "Delete" in its
// context menu, and a double click edits.
class StreamDestinationRow : public QWidget {
    Q_OBJECT
  public:
    StreamDestinationRow(const StreamRowView& view, StreamPanelModel& panel,
                         QWidget* parent = nullptr);

    QPushButton* goLiveButton() const { return button_; }
    QLabel* statusLabel() const { return status_; }
    HealthLine* healthLine() const { return health_; }
    StatusDot* dot() const { return dot_; }
    // The context menu's entries, in order.
    static QStringList menuEntries();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    StreamDestination destination_;
    StreamPanelModel& panel_;
    StatusDot* dot_;
    QLabel* status_;
    HealthLine* health_;
    QPushButton* button_;
};

}  // namespace qm
