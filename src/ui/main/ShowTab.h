#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/panels/MediaGridView.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

class BaseSource;
class CompositorEngine;
class CueController;
class HostClock;
class SourceGridView;
class SourceLibrary;
class StudioSettings;
class SwitcherEngine;

// The "Show" workspace page: the live inputs as tiles, then the media library with its filter.
// Tiles put their source on the main switcher's Preview, whichever canvas is edited.
class ShowTab : public QWidget {
    Q_OBJECT
  public:
    // The media grid made elsewhere, given the filtered items, the highlighted id and what its
    // cards do.
    using MediaGridFactory = std::function<QWidget*(
        const std::vector<std::shared_ptr<BaseSource>>& media, std::optional<std::string> selected,
        MediaGridView::Actions actions)>;

    // What the tiles and cards show and act on: the sources and their names, the capture
    // qualities, the main switcher's Preview, the pictures, and the deck cues made from media.
    struct Studio {
        SourceLibrary& library;
        StudioSettings& settings;
        SwitcherEngine& main;
        CompositorEngine& engine;
        CueController& cues;
    };

    ShowTab(Studio studio, const HostClock& clock, std::function<void(const QString&)> openWindow,
            MediaGridFactory makeMediaGrid, QWidget* parent = nullptr);

    SourceGridView* sourceGrid() const { return grid_; }
    QPushButton* studioButton() const { return studioButton_; }
    QWidget* mediaSection() const { return mediaSection_; }
    QLineEdit* filterField() const { return filter_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* noMatchLine() const { return noMatch_; }
    QWidget* mediaGrid() const { return mediaGrid_; }

    // The media card's delete: a source something uses is removed only once the operator
    // confirms it in the in-use alert, shown while it is open.
    void requestDelete(const std::shared_ptr<BaseSource>& source);
    QDialog* inUseAlert() const { return inUseAlert_; }

  private:
    void rebuildSources();
    void rebuildMedia();
    MediaGridView::Actions mediaActions();

    Studio studio_;
    const HostClock& clock_;
    MediaGridFactory makeMediaGrid_;
    QPushButton* studioButton_;
    QVBoxLayout* gridHolder_;
    SourceGridView* grid_ = nullptr;
    QWidget* mediaSection_;
    QLineEdit* filter_;
    QToolButton* clear_;
    QVBoxLayout* mediaHolder_;
    QLabel* noMatch_ = nullptr;
    QWidget* mediaGrid_ = nullptr;
    QPointer<QDialog> inUseAlert_;
};

}  // namespace qm
