#include "ui/panels/AIVideoPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ai/AIConfig.h"
#include "app/AIGeneration.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIFormBehaviour.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

AIVideoPanel::AIVideoPanel(AIConfig& config, AIGeneration& generation, Generated onGenerated,
                           QWidget* parent)
    : QWidget(parent),
      config_(config),
      generation_(generation),
      onGenerated_(std::move(onGenerated)),
      header_(new AIPanelHeader("film", QStringLiteral("Generate video (AI)"))),
      prompt_(new PromptField(QStringLiteral(
          "Describe the video (e.g. “my arm turns into a giant squid arm, then back”)…"))),
      name_(makeNameField(140)),
      length_(new QComboBox),
      fromProgram_(new QCheckBox(QStringLiteral("From Program frame"))),
      generate_(makeGenerateButton()),
      progress_(
          new SymbolLine("clock", foregroundColor(Foreground::secondary), Font::detailText())),
      error_(makeErrorLine()) {
    setObjectName(QStringLiteral("AIVideoPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    column->addWidget(prompt_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(name_);
    for (const int seconds : {4, 6, 8}) length_->addItem(QString::number(seconds) + "s", seconds);
    length_->setCurrentIndex(2);
    length_->setAccessibleName(QStringLiteral("Length"));
    length_->setFixedWidth(70);
    row->addWidget(length_);
    fromProgram_->setToolTip(
        QStringLiteral("Seed the video from the current Program frame (image-to-video)"));
    row->addWidget(fromProgram_);
    row->addWidget(generate_);
    row->addStretch(1);
    column->addLayout(row);
    progress_->hide();
    column->addWidget(progress_);
    column->addWidget(error_);
    column->addWidget(makeFooterText(QStringLiteral(
        "Veo renders a short clip with audio → Media shelf (Show tab), where you can drop it into "
        "the stream. Takes a few minutes and is billed per second — pre-generate ahead of a show. "
        "(Clip audio isn't routed through the mixer yet — that's a follow-up.)")));

    connect(generate_, &QPushButton::clicked, this, &AIVideoPanel::generate);
    connect(prompt_, &QPlainTextEdit::textChanged, this, &AIVideoPanel::redraw);
    redrawOnAIChanges(
        this, config_, {&AIConfig::videoProviderChanged, &AIConfig::videoModelChanged}, generation_,
        {&AIGeneration::isGeneratingVideoChanged, &AIGeneration::videoProgressChanged},
        [this] { redraw(); });
    redraw();
}

void AIVideoPanel::generate() {
    generation_.generateVideo(
        prompt_->toPlainText(), name_->text(), length_->currentData().toInt(),
        fromProgram_->isChecked(),
        clearFormThenHandOver<std::string>(this, prompt_, name_, onGenerated_));
}

void AIVideoPanel::redraw() {
    const AIProvider provider = config_.videoProvider();
    const bool ready = !trimmedHorizontalSpace(config_.apiKey(provider)).isEmpty() &&
                       !config_.videoModel().isEmpty();
    header_->showState(
        ready ? std::optional(providerModelLine(provider, config_.videoModel())) : std::nullopt,
        QStringLiteral("Add a Gemini key in Setup → AI"));
    const bool busy = generation_.isGeneratingVideo();
    showGenerateState(*prompt_, *generate_, busy, ready,
                      !trimmedHorizontalSpace(prompt_->toPlainText()).isEmpty());
    const QString& progress = generation_.videoProgress();
    progress_->setText(progress);
    progress_->setVisible(busy && !progress.isEmpty());
    showError(*error_, generation_.aiError());
}

}  // namespace qm
