#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/MixerScene.h"

namespace qm {

class BaseSource;

// The media items whose library name (else display name) contains the filter, trimmed of
// spaces and tabs and compared without case; every item for a blank filter.
std::vector<std::shared_ptr<BaseSource>> filteredMedia(
    const std::vector<std::shared_ptr<BaseSource>>& media,
    const std::map<std::string, std::string>& mediaNames, const QString& search);

// The tile highlighted in both grids: the source of the Preview's first layer.
std::optional<std::string> previewHighlight(const MixerScene& preview);

// The line shown when no media matches, quoting the filter as typed.
QString noMediaMatchText(const QString& search);

}  // namespace qm
