/*
 * Builds the overlay form, with example links that fill in the prompt, and passes the request to
 * `AIGeneration`. Typing and example clicks both change the prompt's text, whose signal leads to
 * `redraw`; changes of keys, text provider, model, busy state or error lead there through
 * `redrawOnAIChanges`. A finished overlay goes through the shared completion, which empties the
 * fields and then calls the host.
 */
#include "ui/panels/AIOverlayPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ai/AIConfig.h"
#include "app/AIGeneration.h"
#include "sources/OverlayItem.h"
#include "ui/panels/AIFormBehaviour.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

AIOverlayPanel::AIOverlayPanel(AIConfig& config, AIGeneration& generation, QStringList examples,
                               Generated onGenerated, QWidget* parent)
    : QWidget(parent),
      config_(config),
      generation_(generation),
      onGenerated_(std::move(onGenerated)),
      header_(new AIPanelHeader("sparkles", QStringLiteral("Generate with AI"))),
      prompt_(new PromptField(QStringLiteral("Describe the overlay you want…"))),
      name_(makeNameField(180)),
      generate_(makeGenerateButton()),
      error_(makeErrorLine()) {
    setObjectName(QStringLiteral("AIOverlayPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    column->addWidget(prompt_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(name_);
    row->addWidget(generate_);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(error_);
    auto* links = new QHBoxLayout;
    links->setSpacing(6);
    // Takes at most two examples: a list of five gives two links, and an empty list gives none.
    for (const auto& example : examples.mid(0, 2)) {
        auto* link = new LinkButton(example);
        // The lambda keeps its own copy of the example, as the loop variable is gone by the time
        // of a click. Setting the text replaces whatever was typed and fires `textChanged`, which
        // brings the button up to date.
        connect(link, &QPushButton::clicked, this,
                [this, example] { prompt_->setPlainText(example); });
        links->addWidget(link);
        examples_.append(link);
    }
    links->addStretch(1);
    column->addLayout(links);
    column->addWidget(makeFooterText(
        QStringLiteral("Generated overlays are saved below — edit their text, colors, and timing "
                       "in the inspector after adding to a show.")));

    connect(generate_, &QPushButton::clicked, this, &AIOverlayPanel::generate);
    connect(prompt_, &QPlainTextEdit::textChanged, this, &AIOverlayPanel::redraw);
    redrawOnAIChanges(this, config_, {&AIConfig::textProviderChanged, &AIConfig::textModelChanged},
                      generation_, {&AIGeneration::isGeneratingOverlayChanged},
                      [this] { redraw(); });
    redraw();
}

void AIOverlayPanel::generate() {
    const QString prompt = prompt_->toPlainText();
    // An empty name is replaced by one derived from the prompt before the request leaves, so the
    // field itself stays blank.
    const QString name = name_->text().isEmpty() ? defaultOverlayName(prompt) : name_->text();
    // The host's callback is copied into the completion and therefore does not depend on the
    // panel's lifetime.
    generation_.generateOverlay(
        prompt, name, clearFormThenHandOver<OverlayItem>(this, prompt_, name_, onGenerated_));
}

void AIOverlayPanel::redraw() {
    const AIProvider provider = config_.textProvider();
    // The key alone decides readiness here; the model only appears in the header's line.
    const bool hasKey = !trimmedSpacesAndTabs(config_.apiKey(provider)).isEmpty();
    header_->showState(
        hasKey ? std::optional(providerModelLine(provider, config_.textModel())) : std::nullopt,
        QStringLiteral("Add an API key in Setup → AI"));
    showGenerateState(*prompt_, *generate_, generation_.isGeneratingOverlay(), hasKey,
                      !trimmedSpacesAndTabs(prompt_->toPlainText()).isEmpty());
    showError(*error_, generation_.aiError());
}

}  // namespace qm
