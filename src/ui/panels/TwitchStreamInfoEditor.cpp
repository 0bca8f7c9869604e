/*
 * Keeps two text fields and a TwitchAccount in step. Typing goes straight into the account through
 * its setters, and the account's change signals lead to refresh(), which reads the whole state
 * back into the widgets. The Update button only asks the account to send what it already holds.
 * The account is held by reference and must outlive the editor's use of it.
 */
#include "ui/panels/TwitchStreamInfoEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "outputs/TwitchAccount.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

TwitchStreamInfoEditor::TwitchStreamInfoEditor(TwitchAccount& twitch, QWidget* parent)
    : QWidget(parent), twitch_(twitch) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap("person.crop.circle", 16, foregroundColor(Foreground::primary),
                                   devicePixelRatioF()));
    headingRow->addWidget(symbol);
    heading_ = makePlainLabel({});
    QFont headingFont = textFont(TextStyle::body);
    headingFont.setWeight(QFont::DemiBold);
    heading_->setFont(headingFont);
    headingRow->addWidget(heading_, 1);
    column->addLayout(headingRow);

    title_ = new QLineEdit;
    title_->setPlaceholderText(QStringLiteral("Title"));
    column->addWidget(title_);

    auto* categoryRow = new QHBoxLayout;
    categoryRow->setSpacing(6);
    category_ = new QLineEdit;
    category_->setPlaceholderText(QStringLiteral("Category"));
    categoryRow->addWidget(category_, 1);
    update_ = new QPushButton(QStringLiteral("Update"));
    categoryRow->addWidget(update_);
    spinner_ = new QProgressBar;
    // An empty range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 6);
    categoryRow->addWidget(spinner_);
    column->addLayout(categoryRow);

    error_ = makePlainLabel({});
    error_->setFont(textFont(TextStyle::callout));
    error_->setWordWrap(true);
    setTextColor(*error_, themeColor(ThemeColor::red));
    column->addWidget(error_);

    // textEdited fires for the user's typing but not for setText(), so the writes in refresh() do
    // not loop back into the setters.
    connect(title_, &QLineEdit::textEdited, &twitch_, &TwitchAccount::setStreamTitle);
    connect(category_, &QLineEdit::textEdited, &twitch_, &TwitchAccount::setCategoryName);
    connect(update_, &QPushButton::clicked, &twitch_, [this] { twitch_.updateStreamInfo(); });
    // The list compiles only because these signals share one member pointer type; a signal with
    // other parameters needs its own connect.
    for (auto signal : {&TwitchAccount::usernameChanged, &TwitchAccount::streamTitleChanged,
                        &TwitchAccount::categoryNameChanged, &TwitchAccount::busyChanged,
                        &TwitchAccount::lastErrorChanged})
        connect(&twitch_, signal, this, &TwitchStreamInfoEditor::refresh);
    // The signals report only later changes, so the account's present state has to be read once
    // here.
    refresh();
}

void TwitchStreamInfoEditor::refresh() {
    // Without a username the brackets stay empty, giving "Twitch stream info ()".
    heading_->setText(QStringLiteral("Twitch stream info (") +
                      twitch_.username().value_or(QString()) + QStringLiteral(")"));
    // Text is set only when it differs, because setText() moves the cursor to the end and clears
    // the undo history. Without the check, a refresh caused by typing in the middle of a title
    // would throw the cursor off after each key.
    if (title_->text() != twitch_.streamTitle()) title_->setText(twitch_.streamTitle());
    if (category_->text() != twitch_.categoryName()) category_->setText(twitch_.categoryName());
    // While the account is busy the button is disabled and the spinner shown, so a second update
    // cannot be started from here.
    update_->setEnabled(!twitch_.busy());
    spinner_->setVisible(twitch_.busy());
    error_->setText(twitch_.lastError().value_or(QString()));
    // Hiding the label when there is no error also frees its space in the column.
    error_->setVisible(twitch_.lastError().has_value());
}

}  // namespace qm
