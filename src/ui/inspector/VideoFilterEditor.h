#pragma once

#include <QWidget>
#include <vector>

#include "base/Uuid.h"
#include "scene/VideoFilterConfig.h"

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace qm {

class SwitcherEngine;

// One filter of a layer's stack: its on/off switch, a slider per parameter of its kind, and
// "Remove effect". It reads the filter afresh from the switcher on every refresh; once the filter
// is gone it shows an empty 1 × 1 area.
class VideoFilterEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 250;

    VideoFilterEditor(SwitcherEngine& switcher, Uuid layerID, Uuid filterID,
                      QWidget* parent = nullptr);

    void refresh();

    struct ParamRow {
        QLabel* value;
        QSlider* slider;
    };
    const std::vector<ParamRow>& paramRows() const { return rows_; }
    QCheckBox* enabledSwitch() const { return switch_; }
    QToolButton* removeButton() const { return remove_; }
    bool showsFilter() const { return body_ != nullptr && !body_->isHidden(); }

  private:
    std::optional<VideoFilterConfig> entry() const;
    void build(const VideoFilterConfig& entry);

    SwitcherEngine& switcher_;
    Uuid layerID_;
    Uuid filterID_;
    QWidget* body_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QToolButton* remove_ = nullptr;
    std::vector<ParamRow> rows_;
};

}  // namespace qm
