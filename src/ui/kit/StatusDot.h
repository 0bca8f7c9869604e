#pragma once

#include <QColor>
#include <QWidget>

namespace qm {

// A filled circle, optionally casting a glow of its own colour.
class StatusDot : public QWidget {
    Q_OBJECT
  public:
    StatusDot(int diameter, int glowRadius, QWidget* parent = nullptr);
    void setColor(const QColor& color, bool glow);
    QColor color() const { return color_; }
    bool glows() const { return glow_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int diameter_, glowRadius_;
    QColor color_;
    bool glow_ = false;
};

}  // namespace qm
