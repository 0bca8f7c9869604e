#include "ui/panels/APIKeyRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include "ai/AIConfig.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

namespace {
QPushButton* makeSmallButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setAutoDefault(false);
    return button;
}
}  // namespace

APIKeyRow::APIKeyRow(AIProvider provider, AIConfig& config, QWidget* parent)
    : QWidget(parent),
      provider_(provider),
      config_(config),
      dot_(new StatusDot(9, 0)),
      field_(new QLineEdit),
      eye_(new QToolButton),
      save_(makeSmallButton(QStringLiteral("Save"))),
      clear_(makeSmallButton(QStringLiteral("Clear"))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(dot_);
    auto* name = new QLabel(displayName(provider));
    name->setFont(Font::bodyText());
    name->setFixedWidth(130);
    row->addWidget(name);
    field_->setMaximumWidth(280);
    field_->setPlaceholderText(placeholder(provider));
    field_->setEchoMode(QLineEdit::Password);
    field_->setAccessibleName(displayName(provider) + QStringLiteral(" key"));
    row->addWidget(field_, 1);
    eye_->setAutoRaise(true);
    row->addWidget(eye_);
    row->addWidget(save_);
    // The fields line up whether or not a row has a key to clear.
    auto policy = clear_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(policy);
    row->addWidget(clear_);
    row->addStretch(0);

    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) holdsStoredKey_ = false;
        refresh();
    });
    connect(eye_, &QToolButton::clicked, this, [this] {
        if (holdsStoredKey_) return;
        revealed_ = !revealed_;
        refresh();
    });
    connect(save_, &QPushButton::clicked, this, &APIKeyRow::save);
    connect(clear_, &QPushButton::clicked, this, &APIKeyRow::clear);
    refresh();
}

QString APIKeyRow::placeholder(AIProvider provider) {
    switch (provider) {
        case AIProvider::anthropic:
            return QStringLiteral("sk-ant-…");
        case AIProvider::google:
            return QStringLiteral("AIza…");
        case AIProvider::elevenlabs:
            return QStringLiteral("sk_… / a1b2…");
    }
    return {};
}

void APIKeyRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) fill();
}

void APIKeyRow::fill() {
    const QString& stored = config_.apiKey(provider_);
    field_->setText(stored);
    holdsStoredKey_ = !stored.isEmpty();
    revealed_ = false;
    refresh();
}

void APIKeyRow::save() {
    const QString draft = field_->text();
    config_.setApiKey(provider_, draft);
    holdsStoredKey_ = !draft.isEmpty();
    revealed_ = false;
    refresh();
}

void APIKeyRow::clear() {
    config_.setApiKey(provider_, {});
    field_->clear();
    holdsStoredKey_ = false;
    revealed_ = false;
    refresh();
}

void APIKeyRow::refresh() {
    const QString& stored = config_.apiKey(provider_);
    const bool hasKey = !trimmedSpacesAndTabs(stored).isEmpty();
    if (holdsStoredKey_) revealed_ = false;
    dot_->setColor(themeColor(hasKey ? ThemeColor::green : ThemeColor::grey), false);
    field_->setEchoMode(revealed_ ? QLineEdit::Normal : QLineEdit::Password);
    eye_->setEnabled(!holdsStoredKey_);
    eye_->setIcon(symbolIcon(revealed_ ? "eye.slash" : "eye"));
    eye_->setAccessibleName(revealed_ ? QStringLiteral("Hide key") : QStringLiteral("Show key"));
    save_->setEnabled(field_->text() != stored);
    clear_->setVisible(hasKey);
}

}  // namespace qm
