// The sign-in half of the Twitch account: the authorize page in the system browser, and the
// loopback redirect that brings the answer back, accepted only with the state it was sent.

#include <QRandomGenerator>
#include <QUrlQuery>

#include "outputs/TwitchAccount.h"
#include "outputs/TwitchRedirectListener.h"

namespace qm {
namespace {

// The answer's items, as the fragment of the redirect holds them: "name=value" pairs at "&",
// empty items dropped, the value everything after the first "=", percent- and plus-decoded.
QList<std::pair<QByteArray, QString>> answerItems(const QByteArray& answer) {
    QList<std::pair<QByteArray, QString>> items;
    for (const QByteArray& item : answer.split('&')) {
        if (item.isEmpty()) continue;
        const qsizetype equals = item.indexOf('=');
        // An item without "=" is kept as a name with an empty value, so a bare "error" still
        // counts as present.
        const QByteArray name = equals < 0 ? item : item.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        // Plus signs go before the percent-decoding, so that an encoded plus survives: "a%2Bb+c"
        // becomes "a+b c".
        value.replace('+', ' ');
        items.append({name, QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

// The first item of that name wins. A missing name gives nullopt, which differs from a name with
// an empty value.
std::optional<QString> itemValue(const QList<std::pair<QByteArray, QString>>& items,
                                 const char* name) {
    for (const auto& [itemName, value] : items)
        if (itemName == name) return value;
    return std::nullopt;
}

// Gathers the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a guess was right; only a wrong length returns early.
bool sameInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Four 32-bit words from the system's generator make 16 bytes, or 22 Base64 characters once the
// "==" is dropped. The URL alphabet needs no escaping in the query.
QByteArray drawState() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}  // namespace

void TwitchAccount::connectAccount() {
    setLastError(std::nullopt);
    const QString clientID = trimSpacesAndTabs(clientID_);
    if (clientID.isEmpty()) {
        setLastError(QStringLiteral("Enter your Twitch app Client ID first."));
        return;
    }
    // An earlier sign-in must end first: its listener still holds the redirect port, which the new
    // one is about to open.
    endSignIn();
    signInState_ = drawState();
    listener_ = new TwitchRedirectListener(
        [this](const QByteArray& answer) { return finishSignIn(answer); }, this);
    if (auto listening = listener_->listen(endpoints_.redirectPort); !listening) {
        endSignIn();
        setLastError(listening.error());
        return;
    }
    signInTimeout_ = mainQueue_.postAfter(kSignInTimeout, lifetime_.guard([this] {
        // Zeroed first, so that endSignIn does not cancel the task that is now running.
        signInTimeout_ = 0;
        endSignIn();
        setLastError(QStringLiteral("Twitch sign-in timed out."));
    }));

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), clientID);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectURI());
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("token"));
    query.addQueryItem(QStringLiteral("scope"),
                       QStringLiteral("channel:read:stream_key channel:manage:broadcast"));
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(signInState_));
    QUrl url = endpoints_.authorize;
    // The query is already fully encoded, so it is set as it stands.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // The browser comes last: the redirect can arrive as soon as it opens, and the state, listener
    // and timeout must be in place by then.
    if (!openBrowser_(url)) {
        endSignIn();
        setLastError(QStringLiteral("Could not open the browser for the Twitch sign-in."));
    }
}

// Brings timeout, state and listener back to idle. It does nothing when no sign-in is under way,
// so every exit path may call it.
void TwitchAccount::endSignIn() {
    if (signInTimeout_) mainQueue_.cancel(signInTimeout_);
    signInTimeout_ = 0;
    signInState_.clear();
    if (listener_) {
        listener_->close();
        // Later: the listener may be answering the post that ended the sign-in.
        listener_->deleteLater();
    }
    listener_ = nullptr;
}

// Runs inside the listener's serve, and the returned status becomes the answer to the page's post.
// 400 means the answer does not belong to this sign-in; 200 means it was taken, with any error
// reported through setLastError.
int TwitchAccount::finishSignIn(const QByteArray& answer) {
    const auto items = answerItems(answer);
    const auto state = itemValue(items, "state");
    // The state is empty when no sign-in is under way; without that test an empty "state=" would
    // match it. A mismatch leaves the sign-in running, so a stray post cannot end it.
    if (signInState_.isEmpty() || !state || !sameInConstantTime(state->toLatin1(), signInState_))
        return 400;
    // Clears the state before the answer is used, so a second post of the same answer gets 400.
    endSignIn();
    if (itemValue(items, "error")) {
        // The readable description is preferred, and the bare error code stands in when there is
        // none.
        setLastError(itemValue(items, "error_description").value_or(*itemValue(items, "error")));
        return 200;
    }
    const auto token = itemValue(items, "access_token");
    if (!token || token->isEmpty()) {
        setLastError(QStringLiteral("No token in the Twitch response."));
        return 200;
    }
    saveToken(*token);
    refreshAccount();
    return 200;
}

}  // namespace qm
