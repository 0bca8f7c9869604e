#pragma once

#include <QVBoxLayout>
#include <vector>

#include "ui/editing/SceneListConfig.h"
#include "ui/kit/SlotPlaceholder.h"

namespace qm::test {

// A scene list that keeps every config it is made with or handed, shown as the placeholder of
// the real view. Header-only: for the tests of
// the windows that embed one.
class RecordingSceneList : public SceneListView {
  public:
    RecordingSceneList(std::vector<SceneListConfig>& configs, const SceneListConfig& first)
        : configs_(configs) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(makeSlotPlaceholder("LayoutsGridView"));
        configs_.push_back(first);
    }
    void setConfig(const SceneListConfig& config) override { configs_.push_back(config); }

  private:
    std::vector<SceneListConfig>& configs_;
};

}  // namespace qm::test
