#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qm {

// The card behind the deck's audio tiles: black at 18 % with a faint white outline, its content
// in a centred column.
class AudioTileFrame : public QWidget {
    Q_OBJECT
  public:
    AudioTileFrame(int inset, int spacing, int radius, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* column_;
    int radius_;
};

}  // namespace qm
