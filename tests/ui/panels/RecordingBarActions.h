#pragma once

#include <string>
#include <vector>

#include "PresenterFixture.h"
#include "ui/panels/PresenterBarActions.h"

namespace qm::test {

// The model's presenter operations, recorded; the zoom toggle switches to interactive zoom at
// 2.0 as the model does for a display target.
class RecordingBarActions final : public PresenterBarActions {
  public:
    explicit RecordingBarActions(PresenterFixture& p) : p_(p) {}
    PresenterEngine& presenter() override { return *p_.engine; }
    InkStore& ink() override { return *p_.ink; }
    void togglePresenterZoom() override {
        calls.push_back("togglePresenterZoom");
        p_.engine->punchIn({0.5, 0.5});
        p_.engine->setMode(PresenterEngine::Mode::zoomInteract);
    }
    void resetPresenterZoom() override { calls.push_back("resetPresenterZoom"); }
    void setPresenterMode(PresenterEngine::Mode mode) override {
        calls.push_back("setPresenterMode " + std::to_string(int(mode)));
        p_.engine->setMode(mode);
    }
    void screenshot() override { calls.push_back("screenshot"); }
    std::vector<std::string> calls;

  private:
    PresenterFixture& p_;
};

}  // namespace qm::test
