/*
 * Chooses a layer's symbol from the source's concrete type, then from its kind.
 */
#include "ui/editing/LayerSymbol.h"

#include "base/JsonCoding.h"
#include "sources/ShapeSource.h"
#include "sources/Text3DSource.h"
#include "sources/TextSource.h"

namespace qm {

std::string_view layerSymbol(const BaseSource* source) {
    if (!source) return "square";
    if (dynamic_cast<const TextSource*>(source)) return "textformat";
    if (dynamic_cast<const Text3DSource*>(source)) return "cube";
    // A shape's symbol is its configured shape's name in kShapeTypes, so those names must also be
    // valid symbols.
    if (const auto* shape = dynamic_cast<const ShapeSource*>(source))
        return enumToString(kShapeTypes, shape->config().shape);
    return symbol(source->kind());
}

}  // namespace qm
