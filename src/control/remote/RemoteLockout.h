#pragma once

#include <QHostAddress>
#include <deque>
#include <map>
#include <vector>

#include "base/HostClock.h"

namespace qm {

// The key a peer is counted under: an IPv4 peer on a dual-stack socket arrives as
// ::ffff:a.b.c.d and counts as a.b.c.d.
QString remotePeerKey(const QHostAddress& address);

// Failed attempts per peer address: the fifth failure within a minute locks the address out for
// a minute, right token or not. At most 256 addresses are remembered, the oldest dropped first.
// Used on the remote server's thread only.
class RemoteLockout {
  public:
    static constexpr int kMaxFailures = 5;
    static constexpr double kWindowSeconds = 60;
    static constexpr double kLockSeconds = 60;
    static constexpr std::size_t kMaxAddresses = 256;

    explicit RemoteLockout(const HostClock& clock) : clock_(clock) {}

    void recordFailure(const QHostAddress& address);
    bool isLockedOut(const QHostAddress& address);
    void clear();

  private:
    struct Peer {
        std::vector<double> failures;  // times within the window
        double lockedUntil = 0;
    };
    const HostClock& clock_;
    std::map<QString, Peer> peers_;
    std::deque<QString> order_;  // oldest first
};

}  // namespace qm
