#pragma once

#include <QWidget>
#include <memory>

#include "outputs/StreamPanelModel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

class CoalescedRefresh;
class StreamDestinationRow;
class TwitchStreamInfoEditor;

// The streaming popover's content, 340 wide: the heading, a row per destination, the add
// button and, once a Twitch account is signed in, its stream info. It owns its view-model,
// whose redraw timer lives exactly as long as the popover.
class StreamPopover : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 340;

    explicit StreamPopover(std::unique_ptr<StreamPanelModel> panel, QWidget* parent = nullptr);
    ~StreamPopover() override;

    StreamPanelModel& panel() const { return *panel_; }
    std::vector<StreamDestinationRow*> rows() const;
    QLabel* emptyText() const { return emptyText_; }
    QPushButton* addButton() const { return addButton_; }
    TwitchStreamInfoEditor* twitchSection() const { return twitch_; }

  private:
    void rebuild();

    std::unique_ptr<StreamPanelModel> panel_;
    CoalescedRefresh* refresh_;
    QLabel* emptyText_;
    QVBoxLayout* rowsLayout_;
    QPushButton* addButton_;
    QWidget* twitchDivider_;
    TwitchStreamInfoEditor* twitch_;
};

}  // namespace qm
