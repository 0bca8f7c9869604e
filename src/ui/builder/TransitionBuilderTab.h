/*
 * Declares a QWidget that keeps a controller and raw pointers to its own controls, with make
 * functions for building parts of the view and refresh functions for updating it. The inline
 * accessors hand those controls out for other code to read or drive. The widget pointers start
 * null, so an accessor returns null until the control behind it has been created. Layer chips,
 * stage chips and sound rows live in vectors with a vector of ids beside each, since their number
 * varies while the other controls are single members.
 */
#pragma once

#include <QWidget>
#include <vector>

#include "base/Uuid.h"
#include "ui/builder/BuilderServices.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

// Pointers and references are enough for these types here, so their headers stay out of this one.
// Code that calls into a chip, slider or controller obtained from the tab has to include that
// type's own header.
class BuilderChip;
class BuilderSoundRow;
class ContinuousSlider;
class SwitcherEngine;
class TransitionBuilderController;
class TransitionDraft;
class TransitionStore;

// The studio's transition builder: the layer chips, presets, preview and save in the header; the
// selected layer's stages, scrub, timing and 3D sliders, length, cut point and sounds below.
// Draws from its controller; rows are built once and refreshed in place, only the chips and sound
// rows are remade when their ids change.
class TransitionBuilderTab : public QWidget {
    Q_OBJECT
  public:
    // The store, draft and stage come in by reference, so they must exist before the tab does.
    // With the default null parent the caller owns the tab; with a parent, Qt deletes it along
    // with that parent.
    TransitionBuilderTab(BuilderServices services, TransitionStore& store, TransitionDraft& draft,
                         SwitcherEngine& stage, QWidget* parent = nullptr);
    ~TransitionBuilderTab() override;

    // Dereferences without a check, so it is valid only once the constructor has set the pointer.
    // A const tab still gives out a controller that can be changed, because const covers the
    // pointer and not its target.
    TransitionBuilderController& controller() const { return *controller_; }

    QPushButton* newButton() const { return new_; }
    QToolButton* presetsButton() const { return presets_; }
    QPushButton* previewButton() const { return preview_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* saveErrorLine() const { return saveError_; }
    QLabel* emptyHint() const { return hint_; }
    QWidget* body() const { return body_; }
    // Gives a reference to the live vector, not a snapshot. A chip pointer saved from it can go
    // stale when the chips are remade, so read the vector again after a change of layers. The same
    // holds for stageChips and soundRows.
    const std::vector<BuilderChip*>& layerChips() const { return layerChips_; }
    QToolButton* removeLayerButton() const { return removeLayer_; }
    QLabel* stageHeader() const { return stageHeader_; }
    const std::vector<BuilderChip*>& stageChips() const { return stageChips_; }
    QToolButton* addStageButton() const { return addStage_; }
    QToolButton* removeStageButton() const { return removeStage_; }
    QToolButton* matchButton() const { return match_; }
    QCheckBox* holdHereBox() const { return holdHere_; }
    QLabel* scrubSymbol() const { return scrubSymbol_; }
    ContinuousSlider* scrubSlider() const { return scrub_; }
    QLabel* scrubTime() const { return scrubTime_; }
    QPushButton* editButton() const { return edit_; }
    ContinuousSlider* holdSlider() const { return hold_; }
    QLabel* holdText() const { return holdText_; }
    QWidget* toNextRow() const { return toNextRow_; }
    ContinuousSlider* toNextSlider() const { return toNext_; }
    QLabel* toNextText() const { return toNextText_; }
    QWidget* turnRow() const { return turnRow_; }
    ContinuousSlider* yawSlider() const { return yaw_; }
    QLabel* yawText() const { return yawText_; }
    ContinuousSlider* pitchSlider() const { return pitch_; }
    QLabel* pitchText() const { return pitchText_; }
    QLabel* totalText() const { return total_; }
    ContinuousSlider* cutSlider() const { return cut_; }
    QLabel* cutText() const { return cutText_; }
    QToolButton* addSoundButton() const { return addSound_; }
    QLabel* silentLine() const { return silent_; }
    const std::vector<BuilderSoundRow*>& soundRows() const { return soundRows_; }

  protected:
    // Qt delivers show and hide events for this widget itself, and also when the window system
    // restores or minimises its window, so either handler can run many times in the life of one
    // tab.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeBody();
    QWidget* makeStageStrip();
    QWidget* makeScrubRow();
    QWidget* makeTimingRow();
    QWidget* makeTurnRow();
    QWidget* makeLengthRow();
    QWidget* makeSoundsHeader();
    // The last two parameters are references to pointers, so one call can fill a pair of members
    // such as yaw_ and yawText_ while returning the widget that forms the row. Pass the members
    // themselves, not copies.
    QWidget* sliderRow(const char* label, double min, double max, ContinuousSlider*& slider,
                       QLabel*& value);
    void fillPresetMenu();
    void fillAddSoundMenu();

    void refresh();
    void refreshHeader();
    void refreshLayerChips();
    void refreshStageStrip();
    void refreshSliders();
    void refreshSounds();

    // Has no default initialiser, unlike the widget pointers below, so the constructor has to set
    // it.
    TransitionBuilderController* controller_;
    QPushButton* new_ = nullptr;
    QToolButton* presets_ = nullptr;
    QPushButton* preview_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* saveError_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* body_ = nullptr;
    QHBoxLayout* layerChipRow_ = nullptr;
    std::vector<BuilderChip*> layerChips_;
    // Holds the ids beside the chips so that a refresh can compare the old set with the new one.
    // Change both vectors together, or the comparison no longer describes the chips on screen.
    std::vector<Uuid> layerChipIDs_;
    QToolButton* removeLayer_ = nullptr;
    QLabel* stageHeader_ = nullptr;
    QHBoxLayout* stageChipRow_ = nullptr;
    std::vector<BuilderChip*> stageChips_;
    std::vector<Uuid> stageChipIDs_;
    QToolButton* addStage_ = nullptr;
    QToolButton* removeStage_ = nullptr;
    QToolButton* match_ = nullptr;
    QCheckBox* holdHere_ = nullptr;
    QLabel* scrubSymbol_ = nullptr;
    ContinuousSlider* scrub_ = nullptr;
    QLabel* scrubTime_ = nullptr;
    QPushButton* edit_ = nullptr;
    ContinuousSlider* hold_ = nullptr;
    QLabel* holdText_ = nullptr;
    QWidget* toNextRow_ = nullptr;
    // Has no accessor, unlike toNextRow_, so code outside the class cannot reach it through the
    // tab.
    QWidget* toNextSpace_ = nullptr;
    ContinuousSlider* toNext_ = nullptr;
    QLabel* toNextText_ = nullptr;
    QWidget* turnRow_ = nullptr;
    ContinuousSlider* yaw_ = nullptr;
    QLabel* yawText_ = nullptr;
    ContinuousSlider* pitch_ = nullptr;
    QLabel* pitchText_ = nullptr;
    QLabel* total_ = nullptr;
    ContinuousSlider* cut_ = nullptr;
    QLabel* cutText_ = nullptr;
    QToolButton* addSound_ = nullptr;
    QLabel* silent_ = nullptr;
    QVBoxLayout* soundColumn_ = nullptr;
    std::vector<BuilderSoundRow*> soundRows_;
    std::vector<Uuid> soundRowIDs_;
};

}  // namespace qm
