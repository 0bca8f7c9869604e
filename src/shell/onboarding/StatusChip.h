#pragma once

#include <QWidget>

class QLabel;

namespace qm {

// A small capsule reporting one of four states with the kind's symbol and colour and a short text,
// shown as it is.
class StatusChip : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { ok, wait, off, fail };

    StatusChip(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QString text() const;
    void set(Kind kind, const QString& text);

    static const char* symbol(Kind kind);
    static QColor color(Kind kind);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
    QLabel* symbol_;
    QLabel* text_;
};

}  // namespace qm
