/*
 * Shows a small dialog in which a kind is picked and a text typed, and turns the two into a tab in
 * the store. The chosen kind selects a row of fixed texts for the field's placeholder and the help
 * line. The Add button follows the typed text, and adding closes the dialog.
 */
#include "shell/chat/AddChatSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "shell/chat/ChatDockStore.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/TextStyles.h"

namespace qm {

namespace {

struct KindTexts {
    const char* label;
    const char* placeholder;
    const char* help;
};

// The rows must stand in the order of ChatKind's values, since both the lookup and the picker use
// the position as the kind: segment 2 is the third row, the video one.
constexpr std::array<KindTexts, 4> kKinds{{
    {"Twitch", "Twitch channel name",
     "Just the channel name — opens the pop-out chat. Log in inside the tab to chat as yourself."},
    {"Kick", "Kick channel name", "Just the channel name — opens Kick's pop-out chat."},
    {"YouTube", "YouTube watch URL or video ID",
     "Paste the live stream's watch URL (or the video id). YouTube chat is per-stream, so add a "
     "fresh tab each broadcast."},
    {"Custom URL", "https://…",
     "Any web page — chat services, dashboards, whatever you want docked."},
}};

// The index is not checked, so a new kind needs its row here as well.
const KindTexts& textsOf(ChatKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

AddChatSheet::AddChatSheet(ChatDockStore& store, QWidget* parent) : QDialog(parent), store_(store) {
    setWindowTitle(QStringLiteral("Add a chat"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Add a chat"));
    title->setFont(Font::sectionTitle());
    column->addWidget(title);

    QStringList labels;
    for (const KindTexts& texts : kKinds) labels << QString::fromUtf8(texts.label);
    kinds_ = new SegmentedPicker(labels);
    connect(kinds_, &SegmentedPicker::chosen, this,
            [this](int index) { setKind(static_cast<ChatKind>(index)); });
    column->addWidget(kinds_);

    field_ = new QLineEdit;
    column->addWidget(field_);
    help_ = new HelpText({});
    column->addWidget(help_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    // Without this, Cancel would become the default button on getting focus, and Enter would
    // dismiss the sheet.
    cancel_->setAutoDefault(false);
    add_ = new QPushButton(QStringLiteral("Add"));
    add_->setAutoDefault(false);
    add_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &AddChatSheet::add);
    // Text of spaces only counts as empty, by the same trimming that add() uses.
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& value) { add_->setEnabled(!value.trimmed().isEmpty()); });
    // The field starts empty and has sent no change yet, so the button's first state is set by
    // hand.
    add_->setEnabled(false);
    showKind();
    field_->setFocus();
}

void AddChatSheet::setKind(ChatKind kind) {
    kind_ = kind;
    // Keeps the picker in step when the kind is set from code and not by a click.
    kinds_->setCurrent(static_cast<int>(kind));
    showKind();
}

void AddChatSheet::showKind() {
    const KindTexts& texts = textsOf(kind_);
    field_->setPlaceholderText(QString::fromUtf8(texts.placeholder));
    help_->setText(QString::fromUtf8(texts.help));
}

void AddChatSheet::add() {
    const QString entry = field_->text().trimmed();
    // Tested again because add() is public and can be called without the button.
    if (entry.isEmpty()) return;
    const ChatTabAddress made = chatTabFor(kind_, entry);
    store_.add(ChatTab{Uuid::generate(), made.name, made.urlString});
    accept();
}

}  // namespace qm
