#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace qm {

class AIConfig;
class AIGeneration;
class AIPanelHeader;
class BusyButton;
class LinkButton;
class PromptField;
class SymbolLine;
struct OverlayItem;

// Describes an HTML overlay in words and has the chosen text model write it. A stored overlay
// empties the fields and goes to the host's callback, which runs even when the panel is gone by
// then (the host guards its own lifetime).
class AIOverlayPanel : public QWidget {
    Q_OBJECT
  public:
    using Generated = std::function<void(const OverlayItem&)>;

    AIOverlayPanel(AIConfig& config, AIGeneration& generation, QStringList examples,
                   Generated onGenerated = {}, QWidget* parent = nullptr);

    AIPanelHeader* header() const { return header_; }
    PromptField* promptField() const { return prompt_; }
    QLineEdit* nameField() const { return name_; }
    BusyButton* generateButton() const { return generate_; }
    SymbolLine* errorLine() const { return error_; }
    QList<LinkButton*> exampleLinks() const { return examples_; }

    void redraw();

  private:
    void generate();

    AIConfig& config_;
    AIGeneration& generation_;
    Generated onGenerated_;
    AIPanelHeader* header_;
    PromptField* prompt_;
    QLineEdit* name_;
    BusyButton* generate_;
    SymbolLine* error_;
    QList<LinkButton*> examples_;
};

}  // namespace qm
