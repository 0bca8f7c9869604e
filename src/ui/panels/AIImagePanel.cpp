/*
 * Builds the still image form and passes its prompt, name and aspect to `AIGeneration`. Edits to
 * the prompt redraw at once, while configuration and generation changes arrive through
 * `redrawOnAIChanges`. `redraw` works out from current state whether the form is ready, so it can
 * be called at any time after construction.
 */
#include "ui/panels/AIImagePanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ai/AIConfig.h"
#include "app/AIGeneration.h"
#include "ui/panels/AIFormBehaviour.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

// The entries fill the picker in this order, so the first, "16:9", is selected at the start. The
// chosen text itself goes into the request.
const QStringList& AIImagePanel::aspects() {
    static const QStringList list{"16:9", "1:1", "9:16", "4:3", "3:4"};
    return list;
}

AIImagePanel::AIImagePanel(AIConfig& config, AIGeneration& generation, Generated onGenerated,
                           QWidget* parent)
    : QWidget(parent),
      config_(config),
      generation_(generation),
      onGenerated_(std::move(onGenerated)),
      header_(new AIPanelHeader("photo.badge.plus", QStringLiteral("Generate image"))),
      prompt_(new PromptField(
          QStringLiteral("Describe the image (background, lower-third art, logo…)"))),
      name_(makeNameField(160)),
      aspect_(new QComboBox),
      generate_(makeGenerateButton()),
      error_(makeErrorLine()) {
    setObjectName(QStringLiteral("AIImagePanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    column->addWidget(prompt_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(name_);
    aspect_->addItems(aspects());
    aspect_->setAccessibleName(QStringLiteral("Aspect"));
    aspect_->setFixedWidth(90);
    row->addWidget(aspect_);
    row->addWidget(generate_);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(error_);
    column->addWidget(makeFooterText(QStringLiteral(
        "Generated images land on the Media shelf (Show tab) as stills — drag to Preview/Program, "
        "use as a background, or layer behind a keyed camera.")));

    connect(generate_, &QPushButton::clicked, this, &AIImagePanel::generate);
    connect(prompt_, &QPlainTextEdit::textChanged, this, &AIImagePanel::redraw);
    redrawOnAIChanges(this, config_,
                      {&AIConfig::imageProviderChanged, &AIConfig::imageModelChanged}, generation_,
                      {&AIGeneration::isGeneratingImageChanged}, [this] { redraw(); });
    // The signals report only later changes; this call sets the header, the button and the error
    // row for the state that already exists.
    redraw();
}

// The completion holds its own copy of `onGenerated_`, so the host still hears of the result after
// the panel is destroyed. Without a result the prompt and name stay as typed and the host is not
// called.
void AIImagePanel::generate() {
    generation_.generateImage(
        prompt_->toPlainText(), name_->text(), aspect_->currentText(),
        clearFormThenHandOver<std::string>(this, prompt_, name_, onGenerated_));
}

void AIImagePanel::redraw() {
    const AIProvider provider = config_.imageProvider();
    // Both a key that is more than spaces and tabs and a chosen model are required; lacking
    // either, the header shows the key hint.
    const bool ready = !trimmedSpacesAndTabs(config_.apiKey(provider)).isEmpty() &&
                       !config_.imageModel().isEmpty();
    header_->showState(
        ready ? std::optional(providerModelLine(provider, config_.imageModel())) : std::nullopt,
        QStringLiteral("Add a Gemini key in Setup → AI"));
    showGenerateState(*prompt_, *generate_, generation_.isGeneratingImage(), ready,
                      !trimmedSpacesAndTabs(prompt_->toPlainText()).isEmpty());
    showError(*error_, generation_.aiError());
}

}  // namespace qm
