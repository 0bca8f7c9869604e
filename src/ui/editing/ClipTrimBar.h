#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/MainQueueTimer.h"
#include "ui/kit/RoundedPanel.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace qm {

class ClipTrimTrack;
class ElidedLabel;
class LoopingVideoSource;

// The control that plays, pauses and scrubs a looping clip and sets its loop range: one row, or
// two with play, the track and the time under the buttons where one row would leave the track
// too short. It
// mirrors the clip's position, length and range in view state, refreshed by a 0.1 s poll on the
// injected main queue while it is shown, and writes to the clip only through its trim and its
// player's play, pause and exact seek. Main thread only.
class ClipTrimBar : public RoundedPanel {
    Q_OBJECT
  public:
    enum class DragTarget { inHandle, outHandle, scrub };
    using SaveClip = std::function<void(LoopingVideoSource& clip)>;

    static constexpr double kPollInterval = 0.1;
    // The shortest track the one-row layout leaves.
    static constexpr int kMinimumTrackWidth = 160;

    // `saveClip` is the host's export of the clip's committed trim as a new clip.
    ClipTrimBar(std::shared_ptr<LoopingVideoSource> clip, MainQueue& mainQueue,
                const HostClock& clock, SaveClip saveClip, QWidget* parent = nullptr);
    ~ClipTrimBar() override;

    // "0:00.0" for a negative, infinite or not-a-number time, else minutes and seconds.
    static QString formatTime(double seconds);

    double now() const { return now_; }
    double duration() const { return duration_; }
    double inPoint() const { return inPoint_; }
    double outPoint() const { return outPoint_; }
    bool playing() const { return playing_; }
    std::optional<DragTarget> dragging() const { return dragging_; }
    bool hasRange() const;
    bool isTwoRows() const { return twoRows_; }

    // As narrow as the two-row layout allows.
    QSize minimumSizeHint() const override;

    ClipTrimTrack& track() const { return *track_; }
    QPushButton& playButton() const { return *playButton_; }
    QPushButton& setInButton() const { return *setInButton_; }
    QPushButton& setOutButton() const { return *setOutButton_; }
    QPushButton& resetButton() const { return *resetButton_; }
    QPushButton& saveButton() const { return *saveButton_; }
    const QLabel& timeLabel() const { return *timeLabel_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void syncFromClip();
    void pollPlayer();
    double itemDuration() const;
    double playerTime() const;
    void togglePlay();
    void commitTrim();
    void setInAtPlayhead();
    void setOutAtPlayhead();
    void resetTrim();
    void dragChanged(double x, double startX);
    void dragEnded();
    void refresh();
    int nameWidth() const;
    int shortestNameWidth() const;
    int oneRowWidth() const;
    void arrangeRows();

    std::shared_ptr<LoopingVideoSource> clip_;
    SaveClip saveClip_;
    MainQueueTimer tick_;
    double now_ = 0;
    double duration_ = 0;
    double inPoint_ = 0;
    double outPoint_ = 0;
    bool playing_ = true;
    std::optional<DragTarget> dragging_;
    bool twoRows_ = false;

    QHBoxLayout* buttonsRow_;
    QHBoxLayout* trackRow_;
    QSpacerItem* gap_;
    ElidedLabel* name_;
    ClipTrimTrack* track_;
    QPushButton* playButton_;
    QLabel* timeLabel_;
    QPushButton* setInButton_;
    QPushButton* setOutButton_;
    QPushButton* resetButton_;
    QPushButton* saveButton_;
};

}  // namespace qm
