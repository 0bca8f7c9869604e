/*
 * Replaces the map before emitting, so directly connected slots read the new figures.
 */
#include "outputs/StreamHealthModel.h"

namespace qm {

void StreamHealthModel::setHealth(Map health) {
    if (health == health_) return;
    health_ = std::move(health);
    emit healthChanged();
}

}  // namespace qm
