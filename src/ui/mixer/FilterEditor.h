#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "audio/dsp/AudioFilterConfig.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qm {

class AudioMixerEngine;
class ValueSlider;

// Edits one insert filter of one channel: its bypass switch, a slider per parameter and a
// remove button, each writing straight into the engine. It keeps no copy of the filter: every
// change of the engine's filter lists looks it up again and updates the controls in place; a
// filter that is gone leaves a clear 1 × 1 placeholder. 250 points wide; the panel shows it in a
// popup anchored to the filter's chip.
class FilterEditor : public QWidget {
    Q_OBJECT
  public:
    FilterEditor(AudioMixerEngine& engine, std::string channel, Uuid filterID,
                 QWidget* parent = nullptr);

    // Whether the filter was found at the last lookup.
    bool showsFilter() const { return content_ != nullptr && found_; }
    QCheckBox* enableSwitch() const { return switch_; }
    QPushButton* removeButton() const { return remove_; }
    ValueSlider* slider(const std::string& key) const;
    QLabel* valueLabel(const std::string& key) const;

  private:
    struct Row {
        FilterParam param;
        ValueSlider* slider;
        QLabel* value;
    };
    const AudioFilterConfig* lookup() const;
    void build(const AudioFilterConfig& filter);
    void follow();

    AudioMixerEngine& engine_;
    std::string channel_;
    Uuid filterID_;
    QWidget* content_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QPushButton* remove_ = nullptr;
    std::vector<Row> rows_;
    bool found_ = false;
};

}  // namespace qm
