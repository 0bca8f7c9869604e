/*
 * Declares the form widget that edits one streaming destination through a
 * StreamDestinationEditorModel. The constructor takes the model over by unique_ptr, and the
 * accessors hand out the model and the controls as plain references and pointers without passing
 * on ownership. What they return is therefore usable only while the editor exists.
 */
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "outputs/StreamDestinationEditorModel.h"

// Only pointers to these widgets appear below, so forward declarations are enough; a file that
// calls into a control must include its Qt header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;

namespace qm {

class HelpText;
class PlatformTile;

// The destination editor's sheet content, 440 wide: platform tiles, name, server and key, the
// platform's help, then canvas, resolution, frame rate and bit rates. Return presses the
// confirm button; Cancel closes without writing. It owns its view-model.
class StreamDestinationEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 440;
    static constexpr int kMaxFormHeight = 560;

    explicit StreamDestinationEditor(std::unique_ptr<StreamDestinationEditorModel> editor,
                                     QWidget* parent = nullptr);
    ~StreamDestinationEditor() override;

    // The unique_ptr's constness does not reach the model, so even a const editor gives callers a
    // model they can change.
    StreamDestinationEditorModel& editor() const { return *editor_; }
    const std::vector<PlatformTile*>& tiles() const { return tiles_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* serverField() const { return server_; }
    QLineEdit* keyField() const { return key_; }
    QToolButton* eyeButton() const { return eye_; }
    QToolButton* twitchKeyButton() const { return twitchKey_; }
    QComboBox* canvasPicker() const { return canvas_; }
    QComboBox* resolutionPicker() const { return resolution_; }
    QComboBox* frameRatePicker() const { return fps_; }
    QSlider* bitrateSlider() const { return bitrate_; }
    QLabel* bitrateLabel() const { return bitrateLabel_; }
    QComboBox* audioPicker() const { return audio_; }
    QLabel* capCaption() const { return caption_; }
    QLabel* verticalWarning() const { return warning_; }
    QCheckBox* bandwidthSwitch() const { return bandwidth_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildForm();
    void refresh();

    // Members are destroyed before the QWidget base deletes its children, so the model is already
    // gone when child widgets are torn down; their destructors must not reach it.
    std::unique_ptr<StreamDestinationEditorModel> editor_;
    std::vector<PlatformTile*> tiles_;
    // These raw pointers have no initialisers, so the constructor has to set each one before an
    // accessor, an event handler or refresh() reads it.
    QLabel* title_;
    QScrollArea* scroll_;
    QLineEdit *name_, *server_, *key_;
    QToolButton *eye_, *twitchKey_;
    HelpText* help_;
    QLabel *link_, *warning_, *caption_, *bitrateLabel_;
    QComboBox *canvas_, *resolution_, *fps_, *audio_;
    QSlider* bitrate_;
    QCheckBox* bandwidth_;
    QPushButton *cancel_, *confirm_;
};

}  // namespace qm
