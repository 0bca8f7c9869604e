#pragma once

#include <QWidget>

namespace qm {

// The guide's greeting: the icon, a promise, a short description and three reassurances, in the
// vertical middle of the page.
class WelcomePage : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "Your computer is now a broadcast studio";
    explicit WelcomePage(QWidget* parent = nullptr);
};

}  // namespace qm
