/*
 * Turns a TwitchError into the one sentence shown to the operator, chosen by its kind; a transport
 * failure passes the network layer's own text through unchanged.
 */
#include "outputs/TwitchError.h"

namespace qm {

QString TwitchError::description() const {
    switch (kind) {
        case Kind::http:
            return QStringLiteral("Twitch API error (%1).").arg(status);
        case Kind::notConnected:
            return QStringLiteral("Not connected to Twitch.");
        case Kind::expired:
            return QStringLiteral("Twitch session expired — connect again.");
        case Kind::transport:
            return transport;
    }
    return {};
}

}  // namespace qm
