#pragma once

#include "base/Uuid.h"
#include "scene/LayerState.h"

namespace qm {

class SwitcherEngine;

// The selected layer of a switcher's Preview, read afresh on every read and written back whole.
// A layer no longer on Preview reads as a new empty layer, and writing that changes nothing.
class LayerBinding {
  public:
    LayerBinding(SwitcherEngine& switcher, Uuid layerID)
        : switcher_(&switcher), layerID_(layerID) {}

    LayerState read() const;
    void write(const LayerState& layer) const;
    template <class Edit>
    void edit(Edit&& change) const {
        LayerState layer = read();
        change(layer);
        write(layer);
    }

    SwitcherEngine& switcher() const { return *switcher_; }
    const Uuid& layerID() const { return layerID_; }

  private:
    SwitcherEngine* switcher_;
    Uuid layerID_;
};

}  // namespace qm
