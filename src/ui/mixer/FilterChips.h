#pragma once

#include <QPointer>
#include <QToolButton>
#include <map>
#include <string>
#include <vector>

#include "audio/dsp/AudioFilterConfig.h"
#include "base/Uuid.h"
#include "ui/mixer/FilterPopover.h"

class QBoxLayout;
class QMenu;

namespace qm {

class AudioMixerEngine;
class MixerPanelActions;

enum class StripForm { row, column };

// One filter of a channel: a small symbol (row form) or a labelled line (column form), green
// while enabled and grey while bypassed. A click opens its editor; its menu bypasses, enables
// or removes it.
class FilterChip : public QToolButton {
    Q_OBJECT
  public:
    FilterChip(StripForm form, QWidget* parent = nullptr);
    void showFilter(const AudioFilterConfig& filter);
    const AudioFilterConfig& filter() const { return filter_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StripForm form_;
    AudioFilterConfig filter_;
};

// A channel's filter chips in list order, then the menu that adds one; the chip whose filter is
// the panel's `editingFilter` shows the filter editor in a popup below it.
class FilterChips : public QWidget {
    Q_OBJECT
  public:
    FilterChips(StripForm form, AudioMixerEngine& engine, MixerPanelActions& actions,
                std::string channelID, QWidget* parent = nullptr);
    ~FilterChips() override;
    // Follows the channel's published filters and the open editor.
    void refresh();

    std::vector<FilterChip*> chips() const;
    QToolButton& addButton() const { return *add_; }
    // The open editor's popup, if any.
    FilterPopover* popover() const { return popover_; }
    // The context menu of a chip, as its right click shows it.
    void fillChipMenu(QMenu& menu, const AudioFilterConfig& filter);

  private:
    void showEditor(FilterChip* chip);
    void closeEditor();

    StripForm form_;
    AudioMixerEngine& engine_;
    MixerPanelActions& actions_;
    std::string channelID_;
    QBoxLayout* layout_;
    std::map<Uuid, FilterChip*> chips_;
    std::vector<Uuid> order_;
    QToolButton* add_;
    QPointer<FilterPopover> popover_;
};

}  // namespace qm
