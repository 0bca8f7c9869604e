/*
 * Holds back a typed key until a debouncer lets it through to the configuration. Each edit
 * triggers the debouncer, while Return, loss of focus and destruction flush it; both routes end in
 * write, which skips a key the configuration already has.
 */
#include "shell/onboarding/AIKeyField.h"

#include <QKeyEvent>

#include "ai/AIConfig.h"
#include "ui/panels/APIKeyRow.h"

namespace qm {

AIKeyField::AIKeyField(AIProvider provider, AIConfig& config, MainQueue& mainQueue, QWidget* parent)
    : QLineEdit(parent),
      provider_(provider),
      config_(config),
      still_(mainQueue, kStillSeconds, [this] { write(); }) {
    setEchoMode(QLineEdit::Password);
    setPlaceholderText(APIKeyRow::placeholder(provider));
    setText(config_.apiKey(provider));
    // textEdited fires for the user's typing but not for setText, so filling in the stored key
    // above schedules no write.
    connect(this, &QLineEdit::textEdited, this, [this] { still_.trigger(); });
}

// The text and the configuration are still used here, so the configuration must outlive the field.
AIKeyField::~AIKeyField() { commit(); }

void AIKeyField::commit() { still_.flush(); }

void AIKeyField::write() {
    if (text() != config_.apiKey(provider_)) config_.setApiKey(provider_, text());
}

void AIKeyField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AIKeyField::focusOutEvent(QFocusEvent* event) {
    commit();
    QLineEdit::focusOutEvent(event);
}

}  // namespace qm
