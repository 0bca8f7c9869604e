#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/inspector/LayerInspector.h"

namespace qm {

class BaseSource;
class SourcesStore;

// The live source with an id, or null.
using SourceLookup = std::function<std::shared_ptr<BaseSource>(const std::string& id)>;

// The inspector's panels of the source kinds that have one, for the source `lookup` finds behind
// the inspected layer; an overlay's settings are saved into `sources`.
LayerInspectorPanels sourcePanels(SourceLookup lookup, SourcesStore& sources);

}  // namespace qm
