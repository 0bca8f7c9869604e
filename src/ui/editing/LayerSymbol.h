#pragma once

#include <string_view>

namespace qm {

class BaseSource;

// The symbol a layer row shows for its source: the one the add menu gives text, 3D text and each
// shape, else the kind's own; "square" for a source that no longer exists.
std::string_view layerSymbol(const BaseSource* source);

}  // namespace qm
