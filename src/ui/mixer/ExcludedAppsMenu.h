#pragma once

#include <QMenu>

namespace qm {

class MixerModelActions;

// "Excluded apps" of the system-audio channel: the running applications with a check mark on
// each one whose sound system audio leaves out. The list is asked for again at each opening and
// the items follow what the model publishes while the menu is open.
class ExcludedAppsMenu : public QMenu {
    Q_OBJECT
  public:
    explicit ExcludedAppsMenu(MixerModelActions& model, QWidget* parent = nullptr);
    // Builds the items from what the model holds now.
    void rebuild();

  private:
    MixerModelActions& model_;
};

}  // namespace qm
