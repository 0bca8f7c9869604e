#pragma once

#include <QColor>
#include <QWidget>
#include <string>

class QLabel;

namespace qm {

// An output strip's header: its symbol in a tint, then its title on one line.
class StripHeader : public QWidget {
    Q_OBJECT
  public:
    StripHeader(const std::string& symbol, const QColor& tint, const QString& title,
                QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    void setTitle(const QString& title);
    QString title() const;

  private:
    std::string symbol_;
    QLabel* icon_;
    QLabel* title_;
};

}  // namespace qm
