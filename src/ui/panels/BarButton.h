#pragma once

#include <QToolButton>
#include <string>

namespace qm {

// A bordered button of the floating panels: a symbol, an optional text and help; tinted teal
// while its state is on.
class BarButton : public QToolButton {
    Q_OBJECT
  public:
    BarButton(std::string symbol, const QString& text, const QString& help,
              QWidget* parent = nullptr);

    bool isTinted() const { return tinted_; }
    void setTinted(bool tinted);

  private:
    void restyle();

    std::string symbol_;
    bool tinted_ = false;
};

}  // namespace qm
