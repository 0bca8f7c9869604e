#pragma once

#include <QHostAddress>
#include <QString>
#include <map>
#include <optional>

namespace qm {

class RemoteConnectionLimits;

// One open connection's place under the limits, given back when it is destroyed.
class RemoteConnectionSlot {
  public:
    RemoteConnectionSlot() = default;
    RemoteConnectionSlot(RemoteConnectionLimits& limits, QString peer);
    ~RemoteConnectionSlot();
    RemoteConnectionSlot(RemoteConnectionSlot&& other) noexcept;
    RemoteConnectionSlot& operator=(RemoteConnectionSlot&& other) noexcept;

  private:
    void release();
    RemoteConnectionLimits* limits_ = nullptr;
    QString peer_;
};

// The connections open on both remote ports, per peer address and in all. Every connection
// counts from its acceptance until it closes, idle or half-open ones included, so a peer that
// holds sockets open uses up its own share and cannot starve the process of descriptors.
// Used on the remote server's thread only.
class RemoteConnectionLimits {
  public:
    static constexpr int kPerAddress = 8;
    static constexpr int kTotal = 64;

    // A slot for a new connection from `peer`, or none when a limit is reached.
    std::optional<RemoteConnectionSlot> open(const QHostAddress& peer);
    int openCount() const { return total_; }

  private:
    friend class RemoteConnectionSlot;
    void close(const QString& peer);

    std::map<QString, int> perPeer_;
    int total_ = 0;
};

}  // namespace qm
