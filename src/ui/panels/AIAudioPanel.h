#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "ai/AIProvider.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qm {

class AIConfig;
class AIGeneration;
class AIPanelHeader;
class BusyButton;
class PromptField;
class SegmentedPicker;
class Stepper;
class SymbolLine;

// The kinds of sound the audio panel makes, in switch order.
enum class AudioGenMode { voice, soundEffect, music };
QString rawValue(AudioGenMode mode);
std::optional<AudioGenMode> audioGenModeFromRaw(const QString& raw);

// Has the services speak a text, make a sound effect or compose music; each result joins the
// sound library. The text, the name and both lengths survive a change of kind; the voice always
// names one of the audio provider's voices, or the first built-in one.
class AIAudioPanel : public QWidget {
    Q_OBJECT
  public:
    AIAudioPanel(AIConfig& config, AIGeneration& generation, QWidget* parent = nullptr);

    AudioGenMode mode() const { return mode_; }
    const QString& voice() const { return voice_; }
    double sfxDuration() const { return sfxDuration_; }
    double musicLength() const { return musicLength_; }

    AIPanelHeader* header() const { return header_; }
    SegmentedPicker* modeSwitch() const { return modeSwitch_; }
    PromptField* promptField() const { return prompt_; }
    QComboBox* voicePicker() const { return voicePicker_; }
    QLabel* noVoicesText() const { return noVoices_; }
    QLabel* sfxLengthText() const { return sfxLength_; }
    Stepper* sfxStepper() const { return sfxStepper_; }
    QLabel* musicLengthText() const { return musicText_; }
    Stepper* musicStepper() const { return musicStepper_; }
    QLineEdit* nameField() const { return name_; }
    BusyButton* generateButton() const { return generate_; }
    SymbolLine* errorLine() const { return error_; }
    QLabel* helpText() const { return help_; }

    void redraw();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QList<AIVoice> voices() const;
    void keepValidVoice();
    void setMode(AudioGenMode mode);
    void generate();

    AIConfig& config_;
    AIGeneration& generation_;
    AudioGenMode mode_ = AudioGenMode::voice;
    QString voice_;
    double sfxDuration_ = 0;
    double musicLength_ = 30;
    AIPanelHeader* header_;
    SegmentedPicker* modeSwitch_;
    PromptField* prompt_;
    QComboBox* voicePicker_;
    QLabel* noVoices_;
    QWidget* sfxControls_;
    QLabel* sfxLength_;
    Stepper* sfxStepper_;
    QWidget* musicControls_;
    QLabel* musicText_;
    Stepper* musicStepper_;
    QLineEdit* name_;
    BusyButton* generate_;
    SymbolLine* error_;
    QLabel* help_;
};

}  // namespace qm
