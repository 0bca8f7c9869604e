/*
 * Tracks failed attempts per peer and answers whether a peer is currently locked out.
 * recordFailure() keeps the map and the age queue in step, so each remembered key stands once in
 * both.
 */
#include "control/remote/RemoteLockout.h"

#include <algorithm>

namespace qm {

QString remotePeerKey(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

void RemoteLockout::recordFailure(const QHostAddress& address) {
    const QString key = remotePeerKey(address);
    const double now = clock_.now();
    auto [peer, added] = peers_.try_emplace(key);
    if (added) {
        order_.push_back(key);
        if (order_.size() > kMaxAddresses) {
            // Age counts from when the peer was first remembered, not from its latest failure. The
            // new key is at the back, so `peer` stays valid.
            peers_.erase(order_.front());
            order_.pop_front();
        }
    }
    auto& failures = peer->second.failures;
    // A failure exactly 60 s old no longer counts.
    std::erase_if(failures, [&](double at) { return now - at >= kWindowSeconds; });
    failures.push_back(now);
    if (static_cast<int>(failures.size()) >= kMaxFailures) {
        peer->second.lockedUntil = now + kLockSeconds;
        // Counting starts afresh, so after the lock ends it again takes five failures to lock.
        failures.clear();
    }
}

bool RemoteLockout::isLockedOut(const QHostAddress& address) {
    auto peer = peers_.find(remotePeerKey(address));
    return peer != peers_.end() && clock_.now() < peer->second.lockedUntil;
}

void RemoteLockout::clear() {
    peers_.clear();
    order_.clear();
}

}  // namespace qm
