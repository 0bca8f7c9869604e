#pragma once

#include <QWidget>

namespace qm {

// Three things worth knowing on the first day: the Show Deck, mini mode and where the guides
// are. Text only.
class DayOneTips : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kGuidesAddress = "fenwright.com/quillmarrow/guides";
    explicit DayOneTips(QWidget* parent = nullptr);
};

}  // namespace qm
