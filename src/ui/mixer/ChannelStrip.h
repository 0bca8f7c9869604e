#pragma once

#include <QPoint>
#include <QWidget>
#include <string>

#include "audio/ChannelInfo.h"
#include "control/deck/DeckAction.h"
#include "ui/mixer/FilterChips.h"

class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace qm {

class AudioMixerEngine;
class DisconnectedBadge;
class MixerModelActions;
class MixerPanelActions;
class RoutePill;
class ValueSlider;

// One channel of the mixer: its header, fader and readout, meter, the AIR, CUE, MON and AFV
// switches, its filters and the trailing stop or remove control, as a row (horizontal
// arrangement) or a 150-point column (vertical arrangement). A column can be dragged onto
// another to put its channel in front of that one. Updated in place by `showRow`.
class ChannelStrip : public QWidget {
    Q_OBJECT
  public:
    ChannelStrip(StripForm form, AudioMixerEngine& engine, MixerPanelActions& actions,
                 MixerModelActions& model, const std::string& channelID, QWidget* parent = nullptr);

    // Shows the row with the engine's published state and the panel's interface state.
    void showRow(const ChannelInfo& row);
    const ChannelInfo& row() const { return row_; }
    const std::string& channelID() const { return id_; }
    StripForm form() const { return form_; }

    // Narrower header and meter, for a narrow panel (row form).
    void setCompact(bool compact);

    // What a drag of the column carries: the channel's id as plain text.
    QMimeData* makeDragData() const;

    // The channel's context menu, as a right click shows it.
    void fillContextMenu(QMenu& menu);

    QWidget& header() const { return *header_; }
    QLabel& nameLabel() const { return *name_; }
    DisconnectedBadge& badge() const { return *badge_; }
    ValueSlider& fader() const { return *fader_; }
    QLabel& readout() const { return *readout_; }
    QWidget& meter() const { return *meter_; }
    bool meterDimmed() const { return dimmed_; }
    RoutePill& pill(ChannelRoute route) const;
    FilterChips& filters() const { return *filters_; }
    QToolButton& stopButton() const { return *stop_; }
    QToolButton& removeButton() const { return *remove_; }
    QWidget& emptySlot() const { return *empty_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeTrailing();
    void layOutRow();
    void layOutColumn();
    void showTrailing();
    void startDrag();
    QPixmap dragPicture() const;

    StripForm form_;
    AudioMixerEngine& engine_;
    MixerPanelActions& actions_;
    MixerModelActions& model_;
    std::string id_;
    ChannelInfo row_;
    QWidget* header_;
    QLabel* icon_;
    QLabel* name_;
    DisconnectedBadge* badge_;
    ValueSlider* fader_;
    QLabel* readout_;
    QWidget* meter_;
    bool dimmed_ = false;
    RoutePill* air_;
    RoutePill* cue_;
    RoutePill* monitor_;
    RoutePill* afv_;
    FilterChips* filters_;
    QWidget* trailing_;
    QToolButton* stop_;
    QToolButton* remove_;
    QWidget* empty_;
    int shownTrailing_ = -1;  // the playing or armed state the trailing control shows
    QPoint pressedAt_;
    bool pressed_ = false;
};

// The first line of a dropped text, the id a column drop moves; empty when there is none.
std::string droppedChannelID(const QString& text);

}  // namespace qm
