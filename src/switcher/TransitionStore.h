#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "base/JsonFile.h"
#include "switcher/CustomTransition.h"

namespace qm {

// The operator's custom transitions, "transitions.json" in the application-support folder.
// Loads the file when built and rewrites it whole after every change. Main thread only.
class TransitionStore : public QObject {
    Q_OBJECT
  public:
    TransitionStore();

    const std::vector<CustomTransition>& transitions() const { return transitions_; }
    const std::filesystem::path& fileURL() const { return file_.path(); }

    // Replaces the whole list (for callers that remove or reorder), then saves.
    void setTransitions(std::vector<CustomTransition> transitions);
    // Replaces the first transition with the same id in place, or appends; then saves. The list
    // keeps the transition when the file cannot be written.
    tl::expected<void, std::string> upsert(const CustomTransition& transition);
    std::optional<CustomTransition> find(const Uuid& id) const;

    tl::expected<void, std::string> save();

  signals:
    void transitionsChanged();

  private:
    JsonFile file_;
    std::vector<CustomTransition> transitions_;
};

}  // namespace qm
