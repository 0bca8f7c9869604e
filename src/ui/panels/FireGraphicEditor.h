#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "media/FireGraphic.h"
#include "sources/OverlayItem.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace qm {

class FireGraphicStore;
class OverlayStore;
class SFXStore;

// The cue editor: a cue's name, its overlay and parameter values, its moves, auto-hide time and
// fire sound. Where the cue sits and how it looks come from the canvas and are never changed
// here. Only Create/Save writes, by one upsert; a write that fails keeps the sheet open and says
// why. Without a cue it makes a new one. Main thread only.
class FireGraphicEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 460;
    // A move's length slider runs over 0.15–1.50 s in steps of a millisecond.
    static constexpr int kSliderSteps = 1350;
    static constexpr double kMinMoveSeconds = 0.15;

    using DisplayName = std::function<std::string(const std::string& sourceID)>;

    FireGraphicEditor(FireGraphicStore& store, OverlayStore& overlayStore, const SFXStore& sounds,
                      DisplayName displayName, std::optional<FireGraphic> existing,
                      std::function<void()> close, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* overlayPicker() const { return overlayPicker_; }
    QLabel* mediaName() const { return mediaName_; }
    QLabel* contentHeading() const { return contentHeading_; }
    // The parameter fields in block order, keyed by parameter key.
    const std::vector<std::pair<std::string, QLineEdit*>>& paramFields() const {
        return paramFields_;
    }
    QComboBox* enterPicker() const { return enterMove_.picker; }
    QSlider* enterSlider() const { return enterMove_.slider; }
    QLabel* enterValue() const { return enterMove_.value; }
    QComboBox* exitPicker() const { return exitMove_.picker; }
    QSlider* exitSlider() const { return exitMove_.slider; }
    QLabel* exitValue() const { return exitMove_.value; }
    QComboBox* autoHidePicker() const { return autoHide_; }
    QComboBox* soundPicker() const { return sound_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* errorLabel() const { return error_; }

    // The seconds a slider position stands for, and its text ("0.35s" in any locale).
    static double sliderSeconds(int position);
    static QString secondsText(double seconds);

  private:
    // One "In" or "Out" row.
    struct MoveRow {
        QComboBox* picker = nullptr;
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
        LayerAnimation::Move* move = nullptr;
        double* seconds = nullptr;
    };

    QWidget* makeHeaderGrid();
    QWidget* makeMoveRow(const QString& label, MoveRow& row);
    QWidget* makeAutoHideAndSoundRow();
    QWidget* makeButtonRow();
    void loadExisting();
    void selectOverlay(std::optional<Uuid> id);
    void fillOverlayPicker();
    void rebuildContent();
    void showMove(MoveRow& row);
    void showAutoHideAndSound();
    void updateSaveEnabled();
    bool isMediaCue() const;
    void save();

    FireGraphicStore& store_;
    OverlayStore& overlayStore_;
    const SFXStore& sounds_;
    DisplayName displayName_;
    std::optional<FireGraphic> existing_;
    std::function<void()> close_;
    // The stored cue Save writes over: the existing one, or a new one once a save of it failed.
    std::optional<Uuid> savedID_;

    // The form.
    std::optional<Uuid> overlayID_;
    std::vector<OverlayParam> params_;
    std::map<std::string, std::string> values_;
    double duration_ = 0;
    std::optional<Uuid> soundID_;
    LayerAnimation::Move enterMoveValue_ = LayerAnimation::Move::none;
    double enterDuration_ = 0.35;
    LayerAnimation::Move exitMoveValue_ = LayerAnimation::Move::none;
    double exitDuration_ = 0.3;

    QLabel* title_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* overlayPicker_ = nullptr;
    QLabel* mediaName_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* contentHeading_ = nullptr;
    std::vector<std::pair<std::string, QLineEdit*>> paramFields_;
    MoveRow enterMove_;
    MoveRow exitMove_;
    QComboBox* autoHide_ = nullptr;
    QComboBox* sound_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace qm
