/*
 * Shows a Twitch account as one of two forms, sign-in or connected, and passes the operator's
 * edits and presses on to it. Both forms are built once, and refresh decides which is visible.
 * Data runs in a circle: a typed edit goes to the account, the account signals a change, and
 * refresh reads the whole state back into the widgets. Two things stop that circle from looping:
 * the fields report only typed edits, and a field that already holds the right text is left alone.
 * The pane keeps no copy of the account's state.
 */
#include "shell/settings/AccountsSettingsPane.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "outputs/TwitchAccount.h"
#include "shell/settings/SettingsSection.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// Without margins, since these forms sit as rows inside a section's form and would otherwise be
// indented twice.
QFormLayout* makeBareForm(QWidget& owner) {
    auto* form = new QFormLayout(&owner);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// Writes the account's text into the field without moving the cursor of a matching one.
void showText(QLineEdit& field, const QString& text) {
    // A change signal can arrive while the operator is typing in this very field. Setting the text
    // would then send the cursor to the end, so a letter typed in the middle of a word would throw
    // the next one to its end.
    if (field.text() != text) field.setText(text);
}

}  // namespace

AccountsSettingsPane::AccountsSettingsPane(TwitchAccount& twitch,
                                           std::function<bool(const QUrl&)> openBrowser,
                                           QWidget* parent)
    : QWidget(parent), twitch_(twitch), openBrowser_(std::move(openBrowser)) {
    QVBoxLayout* column = makeSettingsPaneLayout(*this);
    const auto section = addSettingsSection(*column, "Twitch");
    // Both forms go in as neighbouring rows; refresh hides one of them, so they appear to swap in
    // place.
    connected_ = makeConnectedLayout();
    section.form->addRow(connected_);
    signIn_ = makeSignInLayout();
    section.form->addRow(signIn_);
    error_ = makePlainLabel({});
    error_->setWordWrap(true);
    error_->setFont(Font::detailText());
    setTextColor(*error_, themeColor(ThemeColor::red));
    section.form->addRow(error_);

    const auto others = addSettingsSection(*column, "YouTube / Kick");
    others.form->addRow(new HelpText(
        "Account login for other platforms is planned — for now their destinations use stream "
        "keys (see the Stream panel)."));

    // The list works because these signals share one type, so a signal with other parameters needs
    // its own connect. Each leads to the same full refresh, which makes their order unimportant.
    // With the pane as receiver, the connections end when it is destroyed.
    for (auto signal : {&TwitchAccount::clientIDChanged, &TwitchAccount::usernameChanged,
                        &TwitchAccount::broadcasterIDChanged, &TwitchAccount::lastErrorChanged,
                        &TwitchAccount::streamTitleChanged, &TwitchAccount::categoryNameChanged,
                        &TwitchAccount::busyChanged})
        connect(&twitch_, signal, this, &AccountsSettingsPane::refresh);
    // Has to come last: it uses widgets from both forms and the error line, which are null until
    // built.
    refresh();
}

QWidget* AccountsSettingsPane::makeConnectedLayout() {
    auto* layout = new QWidget;
    QFormLayout* form = makeBareForm(*layout);

    auto* status = new QWidget;
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    auto* dot = new StatusDot(9, 0);
    dot->setColor(themeColor(ThemeColor::green), false);
    statusRow->addWidget(dot);
    connectedAs_ = makePlainLabel({});
    statusRow->addWidget(connectedAs_, 1);
    disconnect_ = new QPushButton("Disconnect");
    connect(disconnect_, &QPushButton::clicked, this, [this] { twitch_.disconnectAccount(); });
    statusRow->addWidget(disconnect_);
    form->addRow(status);

    title_ = new QLineEdit;
    // textEdited fires for typing but not for setText, so what refresh writes here isn't sent back
    // to the account as an edit.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString& text) { twitch_.setStreamTitle(text); });
    form->addRow("Stream title", title_);
    category_ = new QLineEdit;
    connect(category_, &QLineEdit::textEdited, this,
            [this](const QString& text) { twitch_.setCategoryName(text); });
    form->addRow("Category", category_);

    auto* update = new QWidget;
    auto* updateRow = new QHBoxLayout(update);
    updateRow->setContentsMargins(0, 0, 0, 0);
    update_ = new QPushButton("Update stream info");
    connect(update_, &QPushButton::clicked, this, [this] { twitch_.updateStreamInfo(); });
    updateRow->addWidget(update_);
    spinner_ = new QProgressBar;
    // An empty range makes the bar a moving busy indicator with no percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 8);
    updateRow->addWidget(spinner_);
    updateRow->addStretch(1);
    form->addRow(update);

    form->addRow(new HelpText(
        "With Twitch connected, the stream destination editor can fetch your stream key "
        "automatically, and title/category edits here (or in the Stream panel) go straight to "
        "your channel."));
    return layout;
}

QWidget* AccountsSettingsPane::makeSignInLayout() {
    auto* layout = new QWidget;
    QFormLayout* form = makeBareForm(*layout);
    clientID_ = new QLineEdit;
    connect(clientID_, &QLineEdit::textEdited, this,
            [this](const QString& text) { twitch_.setClientID(text); });
    form->addRow("Twitch app Client ID", clientID_);
    connect_ = new QPushButton("Connect Twitch…");
    connect(connect_, &QPushButton::clicked, this, [this] { twitch_.connectAccount(); });
    form->addRow(connect_);
    // Both values are filled in by a single call, so a percent sign in the redirect address can't
    // be taken for a placeholder. The address is read once, when the pane is built.
    setupHelp_ = new HelpText(
        QStringLiteral("One-time setup: create an application in the Twitch developer console "
                       "(%1), category “Broadcasting Suite”, set its OAuth redirect URL to exactly "
                       "%2, and paste its Client ID here. Then Connect signs you in — no stream "
                       "key copying, ever.")
            .arg(kConsoleAddress, twitch_.redirectURI()));
    form->addRow(setupHelp_);
    consoleLink_ = new QLabel(QStringLiteral("<a href=\"%1\">Open the Twitch developer console "
                                             "↗</a>")
                                  .arg(kConsoleAddress));
    consoleLink_->setFont(Font::detailText());
    // Lets the link be clicked or followed with the keyboard, but leaves the text unselectable.
    consoleLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    connect(consoleLink_, &QLabel::linkActivated, this, [this](const QString& link) {
        // The label doesn't open links itself, so the press ends up in the function given to the
        // constructor. With an empty function nothing happens, and its result isn't used.
        if (openBrowser_) openBrowser_(QUrl(link));
    });
    form->addRow(consoleLink_);
    return layout;
}

// Safe to repeat, as it only copies the account's present state into the widgets.
void AccountsSettingsPane::refresh() {
    // Both the token and the broadcaster ID are needed: with a token stored but no ID yet, the
    // sign-in form stays up.
    const bool connected = twitch_.storedToken().has_value() && twitch_.broadcasterID();
    connected_->setVisible(connected);
    signIn_->setVisible(!connected);
    // The ellipsis stands in while the username isn't known.
    connectedAs_->setText("Connected as " + twitch_.username().value_or(QStringLiteral("…")));
    showText(*title_, twitch_.streamTitle());
    showText(*category_, twitch_.categoryName());
    // Blocks a second update while the account is busy, with the spinner showing why.
    update_->setEnabled(!twitch_.busy());
    spinner_->setVisible(twitch_.busy());
    showText(*clientID_, twitch_.clientID());
    // Trimmed for this test only: an ID of nothing but spaces keeps Connect disabled, while the
    // field goes on showing what was typed.
    connect_->setEnabled(!trimSpacesAndTabs(twitch_.clientID()).isEmpty());
    const auto& error = twitch_.lastError();
    // With no error the text is emptied as well as hidden, so an old message can't linger in the
    // label.
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

}  // namespace qm
