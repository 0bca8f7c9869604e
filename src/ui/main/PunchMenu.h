#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class BaseSource;

// One still a BRB punch can show.
struct StillMenuEntry {
    std::string id;
    QString title;
    QString symbol;  // "checkmark" on the chosen still, else "photo"

    bool operator==(const StillMenuEntry&) const = default;
};

// The show's still sources in its order; only the chosen one carries the check mark, so none
// does until the operator (or the first Black punch) chooses one.
std::vector<StillMenuEntry> stillMenuEntries(
    const std::vector<std::shared_ptr<BaseSource>>& sources,
    const std::optional<std::string>& chosen);

// "● BRB" while the punch is on the air.
QString brbLabel(bool active);

}  // namespace qm
