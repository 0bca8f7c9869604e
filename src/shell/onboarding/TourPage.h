#pragma once

#include <QList>
#include <QWidget>

namespace qm {

class ObCard;

// The three surfaces of the studio, each a card with its drawing, its name and a sentence.
class TourPage : public QWidget {
    Q_OBJECT
  public:
    explicit TourPage(QWidget* parent = nullptr);

    const QList<ObCard*>& cards() const { return cards_; }

  private:
    QList<ObCard*> cards_;
};

}  // namespace qm
