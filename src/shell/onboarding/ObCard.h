#pragma once

#include <QWidget>

class QGraphicsDropShadowEffect;

namespace qm {

// The guide's rounded card around `content` (14 of margin): raised fill, a faint outline, or a
// teal outline and glow when selected. It takes all the width it is offered, so cards side by
// side are equally wide. A clickable card reports a press inside it as `clicked`.
class ObCard : public QWidget {
    Q_OBJECT
  public:
    explicit ObCard(QWidget* content, bool selected = false, QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setClickable(bool clickable);
    QWidget* content() const { return content_; }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QWidget* content_;
    QGraphicsDropShadowEffect* glow_;
    bool selected_ = false;
    bool clickable_ = false;
    bool pressed_ = false;
};

}  // namespace qm
