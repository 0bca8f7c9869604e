#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;

namespace qm {

class AIConfig;
class AIGeneration;
class AIPanelHeader;
class BusyButton;
class PromptField;
class SymbolLine;

// Describes a still image and has the chosen image model draw it in one of five aspects. The new
// still's id goes to the host's callback, which runs even when the panel is gone by then.
class AIImagePanel : public QWidget {
    Q_OBJECT
  public:
    using Generated = std::function<void(const std::string& sourceID)>;
    static const QStringList& aspects();

    AIImagePanel(AIConfig& config, AIGeneration& generation, Generated onGenerated = {},
                 QWidget* parent = nullptr);

    AIPanelHeader* header() const { return header_; }
    PromptField* promptField() const { return prompt_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* aspectPicker() const { return aspect_; }
    BusyButton* generateButton() const { return generate_; }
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
    QComboBox* aspect_;
    BusyButton* generate_;
    SymbolLine* error_;
};

}  // namespace qm
