#pragma once

#include "control/presenter/PresenterEngine.h"

namespace qm {

class InkStore;

// What the presenter bar acts on: the engine and its ink directly, and the model's presenter
// operations. Main thread only.
class PresenterBarActions {
  public:
    virtual ~PresenterBarActions() = default;
    virtual PresenterEngine& presenter() = 0;
    virtual InkStore& ink() = 0;
    virtual void togglePresenterZoom() = 0;
    virtual void resetPresenterZoom() = 0;
    virtual void setPresenterMode(PresenterEngine::Mode mode) = 0;
    virtual void screenshot() = 0;
};

}  // namespace qm
