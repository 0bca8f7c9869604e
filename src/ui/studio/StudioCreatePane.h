#pragma once

#include <QWidget>

#include "ui/studio/StudioContext.h"

class QVBoxLayout;

namespace qm {

class MediaStudioModel;
class SegmentedPicker;

// The studio's create pane: the medium picker and, anew at every change of medium, that
// medium's generation panel. What an overlay, image or video panel makes becomes the studio's
// selection; audio goes to the sound library, shown under its panel.
class StudioCreatePane : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPickerMaxWidth = 380;
    // Handed to the overlay panel, in this order.
    static QStringList overlayExamples();
    static constexpr const char* kFootnote =
        "AI providers, keys, and model choices live in Settings (Ctrl+,) → AI.";

    StudioCreatePane(MediaStudioModel& studio, const StudioContext& context,
                     QWidget* parent = nullptr);

    SegmentedPicker* modePicker() const { return picker_; }
    // The panel of the chosen medium, made anew at each change.
    QWidget* panel() const { return panel_; }

  private:
    void showMode();

    MediaStudioModel& studio_;
    const StudioContext& context_;
    SegmentedPicker* picker_;
    QVBoxLayout* body_;
    QWidget* panel_ = nullptr;
};

}  // namespace qm
