/*
 * Turns an entry typed for one chat kind into a tab name and an address, by joining strings.
 * chatTabFor trims the entry once and branches on the kind: the two channel kinds share
 * popoutChat, the video kind goes through youTubeVideoID, and a custom page is named after its own
 * host. No failure is reported; an empty entry still yields a name and an address.
 */
#include "shell/chat/ChatTabFor.h"

#include <QStringList>
#include <QUrl>

namespace qm {

namespace {

QString popoutChat(const char* host, const QString& channel) {
    return QStringLiteral("https://") + QLatin1String(host) + QStringLiteral("/popout/") + channel +
           QStringLiteral("/chat");
}

// The value of the first query item named "v", when that item has one (an empty one too).
std::optional<QString> firstVValue(const QString& entry) {
    const QUrl url(entry, QUrl::StrictMode);
    // A bare id such as "abc123" parses as a relative address without a query, so it leaves here
    // and youTubeVideoID goes on to its other cases.
    if (!url.isValid() || !url.hasQuery()) return std::nullopt;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        // Without an equals sign the index is -1 and left(-1) is the whole item, so a bare "v"
        // matches here and ends the search on the next line.
        if (item.left(equals) != QLatin1String("v")) continue;
        if (equals < 0) return std::nullopt;
        // Percent escapes are decoded; "+" stays a plus sign.
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

QString customName(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    host.remove(QStringLiteral("www."));
    return host.isEmpty() ? QStringLiteral("Chat") : host;
}

}  // namespace

QString youTubeVideoID(const QString& entry) {
    if (const auto value = firstVValue(entry)) return *value;
    if (!entry.contains(QLatin1String(kYouTubeShortLinkHost) + QLatin1Char('/'))) return entry;
    return entry.split(QLatin1Char('/'), Qt::SkipEmptyParts).last();
}

ChatTabAddress chatTabFor(ChatKind kind, const QString& typed) {
    const QString entry = typed.trimmed();
    switch (kind) {
        case ChatKind::twitch:
            return {entry.toLower(), popoutChat(kTwitchHost, entry.toLower())};
        case ChatKind::kick:
            return {entry.toLower(), popoutChat(kKickHost, entry.toLower())};
        case ChatKind::youTube:
            return {QStringLiteral("YouTube"),
                    QStringLiteral("https://") + QLatin1String(kYouTubeHost) +
                        QStringLiteral("/live_chat?is_popout=1&v=") + youTubeVideoID(entry)};
        case ChatKind::customURL:
            break;
    }
    const QString address =
        entry.startsWith(QLatin1String("http")) ? entry : QStringLiteral("https://") + entry;
    return {customName(address), address};
}

}  // namespace qm
