#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

class AppModel;
class BaseSource;
class HostClock;
class SourceGridView;

// The "Show" workspace page: the live inputs as tiles, then the media library with its filter.
// Tiles put their source on the main switcher's Preview, whichever canvas is edited.
class ShowTab : public QWidget {
    Q_OBJECT
  public:
    // The media grid made elsewhere, given the filtered items and the highlighted id.
    using MediaGridFactory =
        std::function<QWidget*(const std::vector<std::shared_ptr<BaseSource>>& media,
                               std::optional<std::string> selected)>;

    ShowTab(AppModel& model, const HostClock& clock, std::function<void(const QString&)> openWindow,
            MediaGridFactory makeMediaGrid, QWidget* parent = nullptr);

    SourceGridView* sourceGrid() const { return grid_; }
    QPushButton* studioButton() const { return studio_; }
    QWidget* mediaSection() const { return mediaSection_; }
    QLineEdit* filterField() const { return filter_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* noMatchLine() const { return noMatch_; }
    QWidget* mediaGrid() const { return mediaGrid_; }

  private:
    void rebuildSources();
    void rebuildMedia();

    AppModel& model_;
    const HostClock& clock_;
    MediaGridFactory makeMediaGrid_;
    QPushButton* studio_;
    QVBoxLayout* gridHolder_;
    SourceGridView* grid_ = nullptr;
    QWidget* mediaSection_;
    QLineEdit* filter_;
    QToolButton* clear_;
    QVBoxLayout* mediaHolder_;
    QLabel* noMatch_ = nullptr;
    QWidget* mediaGrid_ = nullptr;
};

}  // namespace qm
