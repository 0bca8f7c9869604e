#pragma once

#include <QWidget>
#include <array>

#include "sources/CanvasSize.h"

class QLabel;

namespace qm {

class ObCard;
class RecordingController;
class StudioSettings;

// The canvas step: 1080p, 1440p and 4K side by side; a tap sets the program canvas, except
// while a recording runs, when an orange notice says why nothing changes.
class CanvasPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kRecordingNotice =
        "Recording in progress — stop it to change the canvas.";
    static constexpr std::array<int, 3> kPreviewHeights{62, 74, 86};

    CanvasPage(StudioSettings& settings, RecordingController& recording, QWidget* parent = nullptr);

    ObCard* card(CanvasSize size) const { return cards_[std::size_t(size)]; }
    QLabel* name(CanvasSize size) const { return names_[std::size_t(size)]; }
    QWidget* preview(CanvasSize size) const { return previews_[std::size_t(size)]; }
    // The "RECOMMENDED" chip; only 1080p has one.
    QWidget* chip(CanvasSize size) const { return chips_[std::size_t(size)]; }
    QLabel* notice() const { return notice_; }

    void refresh();

  private:
    void choose(CanvasSize size);
    QWidget* cardContent(CanvasSize size);

    StudioSettings& settings_;
    RecordingController& recording_;
    std::array<ObCard*, 3> cards_{};
    std::array<QLabel*, 3> names_{};
    std::array<QWidget*, 3> previews_{};
    std::array<QWidget*, 3> chips_{};
    QLabel* notice_;
};

}  // namespace qm
