/*
 * Declares a settings pane that keeps references to its models and pointers to the widgets it
 * builds. The models hold the values; the pane caches none and reads them into the widgets in
 * refresh(). The accessors hand out those widgets, which belong to the pane through Qt's parent
 * chain, so the pointers are valid only while the pane lives.
 */
#pragma once

#include <QWidget>
#include <functional>

#include "shell/settings/SettingsContext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

class ElidedLabel;
class PresenterEngine;
class RecordingController;
class StudioSettings;

// Import, canvas size, replay buffer, recordings folder, presenter tools and the setup guide.
// Every control writes its setting at once; a refresh only reads.
class GeneralSettingsPane : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kRecordingLockText = "Stop recording to change.";
    static constexpr const char* kWizardHelp =
        "Runs the first-launch setup again: canvas, recording, virtual camera, audio devices and "
        "AI.";

    // What the pane shows and sets beyond the studio's settings.
    struct Shown {
        // Held by reference in the pane, so both must outlive it.
        RecordingController& recording;
        PresenterEngine& presenter;
        // Applies and stores how long presenter ink stays.
        std::function<void(int minutes)> setInkFadeMinutes;
    };

    // `studio` and the Settings inside `context` are also kept as references and must outlive the
    // pane.
    GeneralSettingsPane(StudioSettings& studio, Shown shown, const SettingsContext& context,
                        QWidget* parent = nullptr);

    QPushButton* importButton() const { return import_; }  // null without an import
    QComboBox* resolutionPicker() const { return resolution_; }
    // Visible only during a recording, while the resolution picker is disabled.
    QLabel* recordingLockLine() const { return recordingLock_; }
    QCheckBox* replayToggle() const { return replay_; }
    QComboBox* lengthPicker() const { return length_; }
    ElidedLabel* folderPath() const { return folderPath_; }
    QPushButton* changeFolderButton() const { return changeFolder_; }
    // Hidden while no folder path is stored.
    QPushButton* useDefaultButton() const { return useDefault_; }
    QLabel* folderHelp() const { return folderHelp_; }
    QComboBox* inkPicker() const { return ink_; }
    QCheckBox* followToggle() const { return follow_; }
    QPushButton* wizardButton() const { return wizard_; }

    // Runs at the end of construction and on the models' change signals.
    void refresh();

  private:
    void addImportSection(QVBoxLayout& column);
    void addCanvasSection(QVBoxLayout& column);
    void addReplaySection(QVBoxLayout& column);
    void addFolderSection(QVBoxLayout& column);
    void addPresenterSection(QVBoxLayout& column);
    void addWizardSection(QVBoxLayout& column);
    void chooseFolder();
    // Stores the flag first and then announces the change.
    void setFollow(bool follow);

    StudioSettings& studio_;
    RecordingController& recording_;
    PresenterEngine& presenter_;
    std::function<void(int minutes)> setInkFadeMinutes_;
    // A copy, so its callbacks do not depend on the caller's object staying alive.
    SettingsContext context_;
    QPushButton* import_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QLabel* recordingLock_ = nullptr;
    QCheckBox* replay_ = nullptr;
    QComboBox* length_ = nullptr;
    ElidedLabel* folderPath_ = nullptr;
    QPushButton* changeFolder_ = nullptr;
    QPushButton* useDefault_ = nullptr;
    QLabel* folderHelp_ = nullptr;
    QComboBox* ink_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QPushButton* wizard_ = nullptr;
};

}  // namespace qm
