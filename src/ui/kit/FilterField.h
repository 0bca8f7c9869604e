#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qm {

// A magnifier, a plain text field of a fixed width and, while the field holds any text (spaces
// too), a borderless button that empties it.
class FilterField : public QWidget {
    Q_OBJECT
  public:
    FilterField(const QString& placeholder, int fieldWidth, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QToolButton* clearButton() const { return clear_; }

  private:
    QLineEdit* field_;
    QToolButton* clear_;
};

}  // namespace qm
