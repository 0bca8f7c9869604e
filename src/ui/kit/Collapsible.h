#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QToolButton;

namespace qm {

// A group behind a flat header ("chevron.right", the title, then the rest of the line): the
// content shows only while open, and opening or closing turns the chevron and reveals the
// content over 150 ms. Starts closed.
class Collapsible : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal openness READ openness WRITE setOpenness)
  public:
    Collapsible(const QString& title, QWidget* content, QWidget* parent = nullptr);

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QToolButton* header() const { return header_; }
    QWidget* content() const { return content_; }

    qreal openness() const { return openness_; }
    void setOpenness(qreal openness);

  private:
    void finishAnimation();

    bool expanded_ = false;
    qreal openness_ = 0;
    QToolButton* header_;
    QLabel* chevron_;
    QWidget* content_;
    QPropertyAnimation* animation_;
};

}  // namespace qm
