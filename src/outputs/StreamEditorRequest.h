#pragma once

#include <optional>

#include "base/Uuid.h"
#include "outputs/StreamDestination.h"

namespace qm {

// A request, with a fresh id, to open the destination editor: to add a destination (none) or
// to edit one. Each new id opens the editor again.
struct StreamEditorRequest {
    Uuid id = Uuid::generate();
    std::optional<StreamDestination> destination;
    bool operator==(const StreamEditorRequest&) const = default;
};

}  // namespace qm
