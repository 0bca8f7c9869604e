#pragma once

#include <QMenu>

namespace qm {

class MediaStudioModel;

// The studio library's "＋" menu: every way to make a new source from the studio, each landing
// on the stage (or, while the builder is open, in the transition being built), and the entries
// that open the create and builder panes. Filled afresh when it opens and whenever the cameras,
// screens, screen permission or NDI names change.
class StudioAddSourceMenu : public QMenu {
    Q_OBJECT
  public:
    explicit StudioAddSourceMenu(MediaStudioModel& studio, QWidget* parent = nullptr);

    void rebuild();

  private:
    void addDeviceMenus();
    void addGeneratorEntries();

    MediaStudioModel& studio_;
};

}  // namespace qm
