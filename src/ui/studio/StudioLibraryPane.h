#pragma once

#include <QWidget>

#include "ui/studio/StudioLibraryItems.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace qm {

class CompositorEngine;
class HostClock;
class MediaStudioModel;
class StudioAddSourceMenu;
class StudioLibraryList;
class ViewSettings;

// The studio's library: the search field, the filter, the "＋" menu, the toggle between large
// thumbnails and compact rows, and the lazy list of what the search and filter keep. One
// rebuild per event-loop turn follows any change of the sources and their names, the cues,
// transitions and overlays, the search, filter, look and selection, and what is on air.
class StudioLibraryPane : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kAddButtonWidth = 28;

    StudioLibraryPane(MediaStudioModel& studio, ViewSettings& settings,
                      const CompositorEngine& engine, const HostClock& clock,
                      QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QComboBox* filterPicker() const { return filter_; }
    QToolButton* addButton() const { return add_; }
    StudioAddSourceMenu* addMenu() const { return menu_; }
    QToolButton* viewToggle() const { return toggle_; }
    StudioLibraryList* list() const { return list_; }
    // Rebuilds now instead of at the next turn.
    void rebuild();

  private:
    void showToggle();

    MediaStudioModel& studio_;
    ViewSettings& settings_;
    StudioLibraryItems items_;
    QLineEdit* search_;
    QComboBox* filter_;
    QToolButton* add_;
    StudioAddSourceMenu* menu_;
    QToolButton* toggle_;
    StudioLibraryList* list_;
};

}  // namespace qm
