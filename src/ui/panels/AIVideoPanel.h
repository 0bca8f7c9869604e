#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qm {

class AIConfig;
class AIGeneration;
class AIPanelHeader;
class BusyButton;
class PromptField;
class SymbolLine;

// Asks the video service for a clip of 4, 6 or 8 seconds, from words alone or seeded with the
// Program picture, and shows the running job's progress. The new clip's id goes to the host's
// callback, which runs even when the panel is gone by then.
class AIVideoPanel : public QWidget {
    Q_OBJECT
  public:
    using Generated = std::function<void(const std::string& sourceID)>;

    AIVideoPanel(AIConfig& config, AIGeneration& generation, Generated onGenerated = {},
                 QWidget* parent = nullptr);

    AIPanelHeader* header() const { return header_; }
    PromptField* promptField() const { return prompt_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* lengthPicker() const { return length_; }
    QCheckBox* fromProgramBox() const { return fromProgram_; }
    BusyButton* generateButton() const { return generate_; }
    SymbolLine* progressLine() const { return progress_; }
    SymbolLine* errorLine() const { return error_; }

    void redraw();

  private:
    void generate();

    AIConfig& config_;
    AIGeneration& generation_;
    Generated onGenerated_;
    AIPanelHeader* header_;
    PromptField* prompt_;
    QLineEdit* name_;
    QComboBox* length_;
    QCheckBox* fromProgram_;
    BusyButton* generate_;
    SymbolLine* progress_;
    SymbolLine* error_;
};

}  // namespace qm
