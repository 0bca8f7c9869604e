/*
 * Builds the AI settings column once, then keeps it in step with the configuration and the usage
 * store. A pick or an edit is written straight to one of those two, and their change signals lead
 * back to redraw, which fills the widgets from the stored values. The cap switch and its text are
 * the exception: they live in the panel, are loaded by fillCap when it is shown, and are left
 * alone by redraw. The widgets must all exist before the constructor's closing redraw, since it
 * touches nearly all of them.
 */
#include "ui/panels/AISetupPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ai/AIUsageStore.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIPanelRules.h"
#include "ui/panels/APIKeyRow.h"
#include "ui/panels/PanelDivider.h"

namespace qm {

namespace {

// Used when the cap is switched on while the field holds no readable amount; the field's
// placeholder shows the same figure.
constexpr double kDefaultLimit = 5;

QLabel* makeBodyLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Font::bodyText());
    return label;
}

}  // namespace

AISetupPanel::AISetupPanel(AIConfig& config, AIUsageStore& usage, QWidget* parent)
    : QWidget(parent), config_(config), usage_(usage) {
    setObjectName(QStringLiteral("AISetupPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = makeAITitleRow("sparkles", QStringLiteral("AI"));
    header->addStretch(1);
    refresh_ = new BusyButton("arrow.clockwise", QStringLiteral("Refresh models"), {},
                              BusyButton::Style::small);
    connect(refresh_, &QPushButton::clicked, this, [this] { config_.refreshModels(); });
    header->addWidget(refresh_);
    column->addLayout(header);

    for (const auto provider : kAllAIProviders) {
        auto* row = new APIKeyRow(provider, config_);
        // The enum value is the slot, so keyRow can find a row without searching. redraw calls
        // refresh on every slot of the array, so none may stay null.
        keyRows_[std::size_t(provider)] = row;
        column->addWidget(row);
    }
    keychainText_ = new HelpText(QStringLiteral(
        "Keys are stored in your system keyring (Secret Service) — never written to "
        "Quillmarrow's files or shared. A provider is enabled once it has a key; you pay the "
        "provider per use."));
    column->addWidget(keychainText_);
    noKey_ = new SymbolLine("key", themeColor(ThemeColor::orange), Font::bodyText());
    noKey_->setText(QStringLiteral("Add at least one key to enable AI generation."));
    column->addWidget(noKey_);

    // The four sections and the refresh errors share this one parent, so redraw can hide them
    // together while no provider has a key.
    media_ = new QWidget;
    auto* media = new QVBoxLayout(media_);
    media->setContentsMargins(0, 0, 0, 0);
    media->setSpacing(10);
    media->addWidget(makePanelDivider());
    using enum AIProvider;
    // The order of these calls is the order on screen, while the slot in sections_ comes from the
    // medium. All four must run before the first redraw, which uses the combo boxes of each slot.
    addSection(*media, AIMedium::text, QStringLiteral("Overlay generation (text)"),
               {anthropic, google}, {});
    addSection(*media, AIMedium::image, QStringLiteral("Image generation"), {google},
               QStringLiteral("Used when you generate images (lands on the Media shelf)."));
    addSection(*media, AIMedium::audio, QStringLiteral("Voice generation"), {google, elevenlabs},
               QStringLiteral("Used by “Generate voice” in the Audio tab. Gemini speaks your text "
                              "(built-in voices); ElevenLabs adds premium/cloned voices, plus "
                              "sound-effects and music generation in the Audio tab."));
    addSection(*media, AIMedium::video, QStringLiteral("Video generation"), {google},
               QStringLiteral("Used by “Generate video” in the Assets tab (Veo → short clip with "
                              "audio on the Media shelf). Generation takes a few minutes and is "
                              "billed per second — Fast is the balanced tier, Quality for hero "
                              "shots."));
    errors_ = new QVBoxLayout;
    errors_->setSpacing(6);
    media->addLayout(errors_);
    column->addWidget(media_);

    column->addWidget(makePanelDivider());
    capSwitch_ = new QCheckBox(QStringLiteral("Monthly spend cap"));
    capSwitch_->setFont(Font::bodyText());
    // toggled also fires for setChecked from code, which is why fillCap blocks the switch while
    // loading it. Otherwise merely showing the panel could write a limit to the store.
    connect(capSwitch_, &QCheckBox::toggled, this, &AISetupPanel::setCapEnabled);
    column->addWidget(capSwitch_);
    capRows_ = new QWidget;
    auto* capRows = new QVBoxLayout(capRows_);
    capRows->setContentsMargins(0, 0, 0, 0);
    capRows->setSpacing(10);
    auto* limit = new QHBoxLayout;
    limit->setSpacing(6);
    limit->addWidget(makeBodyLabel(QStringLiteral("Limit $")));
    limitField_ = new QLineEdit;
    limitField_->setFixedWidth(70);
    limitField_->setPlaceholderText(QStringLiteral("5.00"));
    // textEdited reports the operator's typing but not setText, so loading the field does not come
    // back as an edit.
    connect(limitField_, &QLineEdit::textEdited, this, &AISetupPanel::capTextEdited);
    limit->addWidget(limitField_);
    used_ = makeBodyLabel({});
    setForeground(*used_, Foreground::secondary);
    limit->addWidget(used_);
    limit->addStretch(1);
    capRows->addLayout(limit);
    capRows->addWidget(makeFooterText(QStringLiteral(
        "Personal stop-gap so generation can't run away. (For a build shared with other users, "
        "gating belongs in a backend that meters each user.)")));
    column->addWidget(capRows_);
    column->addStretch(1);

    auto* refresher = new CoalescedRefresh(this, [this] { redraw(); });
    // Any of these can change what redraw shows, so a new configuration property that the panel
    // displays needs its signal added here. The list deduces one type, so its signals must share a
    // signature; the store's are watched separately below.
    for (auto signal : {&AIConfig::anthropicKeyChanged, &AIConfig::googleKeyChanged,
                        &AIConfig::elevenlabsKeyChanged, &AIConfig::textProviderChanged,
                        &AIConfig::textModelChanged, &AIConfig::imageProviderChanged,
                        &AIConfig::imageModelChanged, &AIConfig::audioProviderChanged,
                        &AIConfig::audioModelChanged, &AIConfig::videoProviderChanged,
                        &AIConfig::videoModelChanged, &AIConfig::modelsByProviderChanged,
                        &AIConfig::isRefreshingChanged, &AIConfig::refreshErrorChanged})
        refresher->watch(&config_, signal);
    refresher->watch(&usage_, &AIUsageStore::changed);
    refresher->watch(&usage_, &AIUsageStore::monthlyCostLimitChanged);
    redraw();
}

// Fills the medium's slot and wires its two pickers. The provider entries are fixed here, whereas
// the model list stays empty until showSection fills it, because it depends on the chosen
// provider.
void AISetupPanel::addSection(QVBoxLayout& column, AIMedium medium, const QString& title,
                              QList<AIProvider> offered, const QString& caption) {
    Section& section = sections_[std::size_t(medium)];
    section.medium = medium;
    section.offered = std::move(offered);
    section.title = new QLabel(title);
    section.title->setFont(textFont(TextStyle::headline));
    auto* block = new QVBoxLayout;
    block->setSpacing(6);
    block->addWidget(section.title);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    section.provider = new QComboBox;
    section.provider->setAccessibleName(QStringLiteral("Provider"));
    section.provider->setMaximumWidth(220);
    for (const auto provider : section.offered) section.provider->addItem(displayName(provider));
    row->addWidget(section.provider, 1);
    section.model = new QComboBox;
    section.model->setAccessibleName(QStringLiteral("Model"));
    section.model->setMaximumWidth(280);
    row->addWidget(section.model, 1);
    row->addStretch(0);
    block->addLayout(row);
    if (!caption.isEmpty()) block->addWidget(makeFooterText(caption));
    column.addLayout(block);

    // Only the operator's picks are written: a refill is blocked and sends nothing.
    connect(section.provider, &QComboBox::activated, this, [this, medium](int index) {
        // The provider entries were added in the order of `offered`, so the combo index is also
        // the index into that list.
        const auto& offered = sections_[std::size_t(medium)].offered;
        if (index >= 0 && index < offered.size()) config_.setProvider(medium, offered[index]);
    });
    connect(section.model, &QComboBox::activated, this, [this, medium](int index) {
        const auto* picker = sections_[std::size_t(medium)].model;
        // The model id travels as item data because the visible label can differ from it. The "—"
        // entry carries an empty id, so picking it writes an empty model.
        if (index >= 0) config_.setModel(medium, picker->itemData(index).toString());
    });
}

// Reads the lines from the layout instead of keeping a second list. redraw replaces them, so ask
// again after one and do not hold on to the result.
QList<SymbolLine*> AISetupPanel::errorLines() const {
    QList<SymbolLine*> lines;
    for (int i = 0; i < errors_->count(); ++i) {
        if (auto* line = qobject_cast<SymbolLine*>(errors_->itemAt(i)->widget()))
            lines.append(line);
    }
    return lines;
}

void AISetupPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Skipping it keeps a half-typed limit from being replaced.
    if (!event->spontaneous()) fillCap();
}

// Loads the cap from the store into the panel's own copy and then into the widgets. With no stored
// limit the switch goes off but the last text stays, ready for the cap to be switched on again.
void AISetupPanel::fillCap() {
    const auto& limit = usage_.monthlyCostLimit();
    capEnabled_ = limit.has_value();
    if (limit) capText_ = limitFieldText(*limit);
    const QSignalBlocker switchBlocker(capSwitch_);
    const QSignalBlocker fieldBlocker(limitField_);
    capSwitch_->setChecked(capEnabled_);
    limitField_->setText(capText_);
    redraw();
}

void AISetupPanel::setCapEnabled(bool enabled) {
    capEnabled_ = enabled;
    if (!enabled) {
        usage_.setMonthlyCostLimit(std::nullopt);
    } else {
        // A kept text of "12.5" stores 12.5, while an empty or unreadable one stores 5. An empty
        // field is then filled with "5" so that it shows the limit in force.
        usage_.setMonthlyCostLimit(readLimitText(capText_).value_or(kDefaultLimit));
        if (capText_.isEmpty()) {
            capText_ = limitFieldText(kDefaultLimit);
            const QSignalBlocker blocker(limitField_);
            limitField_->setText(capText_);
        }
    }
    // Shows or hides the limit row at once, without relying on a signal from the store.
    redraw();
}

void AISetupPanel::capTextEdited(const QString& text) {
    capText_ = text;
    // While the cap is on, each keystroke is stored: typing "12" stores 1 and then 12, and
    // clearing the field stores 0, not the default. With the cap off the text is only remembered
    // until setCapEnabled reads it.
    if (capEnabled_) usage_.setMonthlyCostLimit(readLimitText(text).value_or(0));
}

void AISetupPanel::showSection(const Section& section) {
    {
        const QSignalBlocker blocker(section.provider);
        // A stored provider the section does not offer shows no entry and stays stored.
        section.provider->setCurrentIndex(
            int(section.offered.indexOf(config_.provider(section.medium))));
    }
    const QString& bound = config_.model(section.medium);
    // The models come from the stored provider, even when this section does not offer it, so the
    // list matches what is bound.
    const auto picker =
        modelPickerOptions(config_.models(section.medium, config_.provider(section.medium)), bound);
    const QSignalBlocker blocker(section.model);
    section.model->clear();
    for (const auto& option : picker.options) section.model->addItem(option.label, option.id);
    // The search succeeds even for a model missing from the provider's list, since
    // modelPickerOptions then puts the bound id first.
    section.model->setCurrentIndex(section.model->findData(bound));
    section.model->setEnabled(picker.enabled);
}

// Safe to repeat: it takes its values from the configuration, the store and capEnabled_, and
// writes to neither of the first two. It does not touch the limit field, so a change arriving
// while the operator types leaves the text and cursor alone.
void AISetupPanel::redraw() {
    const auto configured = config_.configuredProviders();
    refresh_->setEnabled(!configured.isEmpty());
    refresh_->setBusy(config_.isRefreshing());
    for (auto* row : keyRows_) row->refresh();
    noKey_->setVisible(configured.isEmpty());
    media_->setVisible(!configured.isEmpty());
    for (const auto& section : sections_) showSection(section);

    // The old lines go first, or each pass would add the same errors again below them.
    deleteLayoutItems(*errors_);
    for (const auto& text : refreshErrorLines(configured, config_.refreshError())) {
        auto* line = new SymbolLine("exclamationmark.triangle", themeColor(ThemeColor::red),
                                    Font::detailText());
        line->setText(text);
        errors_->addWidget(line);
    }

    capRows_->setVisible(capEnabled_);
    used_->setText(QStringLiteral("/ month — used ~$") +
                   QString::number(usage_.costThisMonth().cost, 'f', 2) +
                   QStringLiteral(" so far (estimate)"));
}

}  // namespace qm
