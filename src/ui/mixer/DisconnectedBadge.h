#pragma once

#include <QLabel>

namespace qm {

// "disconnected" in small bold orange on an orange capsule, beside a device that is offline.
class DisconnectedBadge : public QLabel {
    Q_OBJECT
  public:
    explicit DisconnectedBadge(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
