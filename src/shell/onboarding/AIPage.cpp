/*
 * Builds one card per AI provider and keeps its selection and check mark in step with the key
 * field inside it. The constructor has cardContent make each card's row, which also records the
 * field and the check mark in arrays indexed by provider; refresh then walks those arrays. Typing
 * reaches refresh at once through the field's text signal, while the field itself decides when the
 * key is written to the configuration.
 */
#include "shell/onboarding/AIPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ai/AIConfig.h"
#include "shell/onboarding/AIKeyField.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/PageHeader.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

namespace {

// Holds pointers to string literals, which live as long as the program, so a card can be returned
// by value without copying text.
struct ProviderCard {
    const char* symbol;
    const char* name;
    const char* use;
};

ProviderCard providerCard(AIProvider provider) {
    switch (provider) {
        case AIProvider::anthropic:
            return {"text.bubble", "Anthropic", "Titles, lower-third copy, show text"};
        case AIProvider::google:
            return {"photo", "Google (Gemini)", "Generated images, stills and video"};
        case AIProvider::elevenlabs:
            return {"waveform", "ElevenLabs", "Sound effects and voices for the deck"};
    }
    // Reached only by a value outside the cases above, and gives null pointers. With no default
    // case, the compiler can warn when a provider is added to the enum but not to the switch.
    return {};
}

}  // namespace

AIPage::AIPage(AIConfig& config, MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent), config_(config), mainQueue_(mainQueue) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new PageHeader(
        QStringLiteral("AI, if you want it"),
        QStringLiteral("With a key, the Studio can generate overlays, images, sound effects and "
                       "copy in place. No keys, no AI — everything else works exactly the same.")));
    // The provider's numeric value is the index into the three arrays, so the values have to stay
    // within 0 to 2 unless the arrays in the header grow too.
    for (AIProvider provider : kAllAIProviders) {
        auto* card = new ObCard(cardContent(provider));
        cards_[std::size_t(provider)] = card;
        column->addWidget(card);
    }
    column->addWidget(makeObLabel(
        QStringLiteral("Keys are stored in your desktop's keyring (Secret Service), never on our "
                       "servers. Add or change them anytime in Settings → AI."),
        obFont(12), obMuted(), true));
    column->addStretch(1);

    auto* redraw = new CoalescedRefresh(this, [this] { refresh(); });
    redraw->watch(&config_, &AIConfig::anthropicKeyChanged);
    redraw->watch(&config_, &AIConfig::googleKeyChanged);
    redraw->watch(&config_, &AIConfig::elevenlabsKeyChanged);
    // Needed for the first state: each field took its stored key in its own constructor, before
    // anything here was connected to it. It must follow the loop, because refresh dereferences
    // every provider's card, field and check mark.
    refresh();
}

// Returns the row without a parent, for the constructor to put into its card. As a side effect it
// fills this provider's places in fields_ and checks_, which refresh relies on.
QWidget* AIPage::cardContent(AIProvider provider) {
    const ProviderCard look = providerCard(provider);
    const std::size_t index = std::size_t(provider);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel;
    // Drawn at the label's own pixel ratio, so the icon stays sharp on a scaled display.
    icon->setPixmap(symbolPixmap(look.symbol, 16, obAccent(), icon->devicePixelRatioF()));
    icon->setFixedWidth(26);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* names = new QWidget;
    // Fixed, like the icon's width, so the key fields line up from card to card: each starts 26 +
    // 12 + 210 + 12 = 260 pixels into its row, however long the provider's name is.
    names->setFixedWidth(210);
    auto* texts = new QVBoxLayout(names);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(
        makeObLabel(QString::fromUtf8(look.name), obFont(13, QFont::DemiBold), obText()));
    texts->addWidget(makeObLabel(QString::fromUtf8(look.use), obFont(11), obMuted()));
    row->addWidget(names, 0, Qt::AlignVCenter);
    auto* field = new AIKeyField(provider, config_, mainQueue_);
    field->setAccessibleName(QString::fromUtf8(look.name) + QStringLiteral(" key"));
    field->setFont(obFont(13));
    // The fourth colour is used twice, for the selection and for the focused border, and arg
    // replaces both places. Passing all four in one call fills them in a single pass, so inserted
    // text is not searched for markers again.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 5px; padding: 3px 6px; selection-background-color: %4; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(obStyleColor(obBackdrop()), obStyleColor(obText()),
                 obStyleColor(withAlpha(Qt::white, 0.14)),
                 obStyleColor(withAlpha(obAccent(), 0.8))));
    // The style sheet sets no placeholder colour, so that one goes through the palette.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, withAlpha(obMuted(), 0.9));
    field->setPalette(palette);
    // Listens to textChanged and not textEdited, so text set by code updates the card as well. The
    // mark appears with the first character, ahead of the delayed write.
    connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    fields_[index] = field;
    row->addWidget(field, 1, Qt::AlignVCenter);
    auto* check = new QLabel;
    check->setPixmap(
        symbolPixmap("checkmark.circle.fill", 16, obAccent(), check->devicePixelRatioF()));
    // The fields keep their width whether or not a key is set.
    QSizePolicy policy = check->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    check->setSizePolicy(policy);
    checks_[index] = check;
    row->addWidget(check, 0, Qt::AlignVCenter);
    return content;
}

void AIPage::refresh() {
    for (AIProvider provider : kAllAIProviders) {
        const std::size_t index = std::size_t(provider);
        // A field holding only spaces or tabs counts as empty, while " abc " counts as a key. The
        // trimming is for this test alone; the field's text is left as it is.
        const bool set = !trimmedSpacesAndTabs(fields_[index]->text()).isEmpty();
        cards_[index]->setSelected(set);
        checks_[index]->setVisible(set);
    }
}

}  // namespace qm
