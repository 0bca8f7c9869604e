/*
 * Counts open connections per peer and in total, handing out a move-only slot for each one
 * admitted. Destroying or overwriting a slot returns its place through close(). Slots hold a plain
 * pointer to the limits object, which must therefore outlive them and stay at its address.
 */
#include "control/remote/RemoteConnectionLimits.h"

#include <utility>

#include "control/remote/RemoteLockout.h"

namespace qm {

RemoteConnectionSlot::RemoteConnectionSlot(RemoteConnectionLimits& limits, QString peer)
    : limits_(&limits), peer_(std::move(peer)) {}

RemoteConnectionSlot::~RemoteConnectionSlot() { release(); }

RemoteConnectionSlot::RemoteConnectionSlot(RemoteConnectionSlot&& other) noexcept
    : limits_(std::exchange(other.limits_, nullptr)), peer_(std::move(other.peer_)) {}

RemoteConnectionSlot& RemoteConnectionSlot::operator=(RemoteConnectionSlot&& other) noexcept {
    if (this != &other) {
        // The place held so far is returned before the new one is taken over.
        release();
        limits_ = std::exchange(other.limits_, nullptr);
        peer_ = std::move(other.peer_);
    }
    return *this;
}

void RemoteConnectionSlot::release() {
    // The pointer is cleared first, so a moved-from or already released slot gives nothing back
    // twice.
    if (limits_) std::exchange(limits_, nullptr)->close(peer_);
}

std::optional<RemoteConnectionSlot> RemoteConnectionLimits::open(const QHostAddress& peer) {
    const QString key = remotePeerKey(peer);
    int& count = perPeer_[key];
    if (count >= kPerAddress || total_ >= kTotal) {
        // The lookup above created a zero entry for an unknown peer; a refusal by the total limit
        // must not leave it behind.
        if (count == 0) perPeer_.erase(key);
        return std::nullopt;
    }
    ++count;
    ++total_;
    return RemoteConnectionSlot(*this, key);
}

void RemoteConnectionLimits::close(const QString& peer) {
    auto found = perPeer_.find(peer);
    if (found == perPeer_.end()) return;
    --total_;
    if (--found->second == 0) perPeer_.erase(found);
}

}  // namespace qm
