#pragma once

#include <QObject>
#include <unordered_map>

#include "base/Uuid.h"
#include "outputs/StreamState.h"

namespace qm {

// The health figures of the live destinations, observed by views apart from the engine.
// Main thread only.
class StreamHealthModel : public QObject {
    Q_OBJECT
  public:
    using Map = std::unordered_map<Uuid, StreamHealth>;

    const Map& health() const { return health_; }
    // Publishes only a changed map.
    void setHealth(Map health);

  signals:
    void healthChanged();

  private:
    Map health_;
};

}  // namespace qm
