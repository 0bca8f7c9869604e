#pragma once

#include <QLabel>

namespace qm {

// The health figures of one live destination, in monospaced digits: secondary, or orange once
// frames were dropped. Empty until the first figures arrive.
class HealthLine : public QLabel {
    Q_OBJECT
  public:
    explicit HealthLine(QWidget* parent = nullptr);
    void setHealth(const QString& text, bool warning);
};

}  // namespace qm
