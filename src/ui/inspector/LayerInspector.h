#pragma once

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>

#include "base/Uuid.h"
#include "scene/LayerState.h"
#include "ui/inspector/LookRendering.h"

class QLabel;
class QVBoxLayout;

namespace qm {

class EffectsSection;
class LayerForm;
class MainQueue;
class SwitcherEngine;
class VideoEffectBrowser;
class VideoEffectPresetStore;

// The parts of the form that belong to the layer's source.
struct LayerInspectorPanels {
    // The panel of the source's kind above the editor, or null for a kind without one.
    std::function<QWidget*(const LayerState& layer)> sourcePanel;
    // "Overlay settings" below the editing block, editable also on a locked layer, or null.
    std::function<QWidget*(const LayerState& layer)> overlaySettings;
};

// The properties of the selected layer of one switcher's Preview: the locked note, the source's
// panel, "Selected layer", "Animation", "Effects" and "Masking (cut regions)", then the overlay's
// settings. Every control writes straight to the switcher; the form keeps no copy of the layer
// and is built anew when another layer is selected. Every other change it hears of, gathered
// into one refresh per event-loop turn, only updates what the controls show.
class LayerInspector : public QScrollArea {
    Q_OBJECT
  public:
    LayerInspector(SwitcherEngine& switcher, VideoEffectPresetStore& looks, LookRendering rendering,
                   MainQueue& mainQueue, LayerInspectorPanels panels = {},
                   QWidget* parent = nullptr);
    ~LayerInspector() override;

    // Wide enough for the form's widest row beside the scroll bar, so that no control is cut.
    QSize minimumSizeHint() const override;

    SwitcherEngine& switcher() const { return switcher_; }
    // Whether the form shows the selected layer (it has no rows otherwise).
    bool showsLayer() const { return block_ != nullptr; }
    QWidget* lockedNote() const { return lockedNote_; }
    QWidget* editingBlock() const { return block_; }
    EffectsSection* effects() const { return effects_; }
    // The looks sheet while it is open.
    VideoEffectBrowser* looksSheet() const;
    void openLooks();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refreshForm();
    void rebuild(const std::optional<LayerState>& layer);

    SwitcherEngine& switcher_;
    VideoEffectPresetStore& looks_;
    LookRendering rendering_;
    MainQueue& mainQueue_;
    LayerInspectorPanels panels_;
    QVBoxLayout* rows_;
    std::unique_ptr<LayerForm> form_;
    std::optional<Uuid> builtFor_;
    bool built_ = false;
    QWidget* lockedNote_ = nullptr;
    QWidget* block_ = nullptr;
    EffectsSection* effects_ = nullptr;
    QPointer<VideoEffectBrowser> looksSheet_;
};

}  // namespace qm
