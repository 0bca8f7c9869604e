/*
 * Builds the entries of the still picker and the label of the BRB button as plain values.
 */
#include "ui/main/PunchMenu.h"

#include "scene/BaseSource.h"

namespace qm {

std::vector<StillMenuEntry> stillMenuEntries(
    const std::vector<std::shared_ptr<BaseSource>>& sources,
    const std::optional<std::string>& chosen) {
    std::vector<StillMenuEntry> entries;
    for (const auto& source : sources) {
        if (source->kind() != SourceKind::still) continue;
        // With nothing chosen, the empty optional equals no id, so each entry gets the photo
        // symbol.
        entries.push_back({source->id(), QString::fromStdString(source->displayName()),
                           chosen == source->id() ? "checkmark" : "photo"});
    }
    return entries;
}

QString brbLabel(bool active) { return active ? "● BRB" : "BRB"; }

}  // namespace qm
