/*
 * Declares a settings pane that presents an account object owned elsewhere and opens web pages
 * through a function it is given. The constructor builds the widgets, and from then on refresh
 * brings them in line with the account. The accessors hand out the pane's own widgets, which stay
 * owned by it.
 */
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qm {

class TwitchAccount;

// The Twitch channel: signing in with the operator's own application, then the stream title and
// category sent on request. Names and errors from the service show as plain text; the token is
// never shown.
class AccountsSettingsPane : public QWidget {
    Q_OBJECT
  public:
    // Serves both as the address in the setup text and as the target of the link below it.
    static constexpr const char* kConsoleAddress = "https://dev.twitch.tv/console/apps";

    // The account is kept by reference and must outlive the pane. The function may be empty, in
    // which case the console link does nothing.
    AccountsSettingsPane(TwitchAccount& twitch, std::function<bool(const QUrl&)> openBrowser,
                         QWidget* parent = nullptr);

    QWidget* connectedLayout() const { return connected_; }
    QWidget* signInLayout() const { return signIn_; }
    QLabel* connectedAs() const { return connectedAs_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QLineEdit* titleField() const { return title_; }
    QLineEdit* categoryField() const { return category_; }
    QPushButton* updateButton() const { return update_; }
    QProgressBar* spinner() const { return spinner_; }
    QLineEdit* clientIDField() const { return clientID_; }
    QPushButton* connectButton() const { return connect_; }
    QLabel* setupHelp() const { return setupHelp_; }
    QLabel* consoleLink() const { return consoleLink_; }
    QLabel* errorLine() const { return error_; }

    // Runs by itself on the account's change signals; calling it at other times does no harm.
    void refresh();

  private:
    // The two builders create the widgets, store them in the members below and return the form for
    // the caller to place. Each is meant to run once, from the constructor, as a second call would
    // redirect the members to new widgets.
    QWidget* makeConnectedLayout();
    QWidget* makeSignInLayout();

    TwitchAccount& twitch_;
    std::function<bool(const QUrl&)> openBrowser_;
    // Null only until the constructor has built the forms; Qt's parent chain deletes the widgets.
    QWidget* connected_ = nullptr;
    QWidget* signIn_ = nullptr;
    QLabel* connectedAs_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* category_ = nullptr;
    QPushButton* update_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLineEdit* clientID_ = nullptr;
    QPushButton* connect_ = nullptr;
    QLabel* setupHelp_ = nullptr;
    QLabel* consoleLink_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace qm
