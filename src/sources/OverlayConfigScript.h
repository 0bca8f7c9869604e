#pragma once

#include <map>
#include <string>
#include <vector>

#include "sources/OverlayItem.h"

namespace qm {

// The script that hands an overlay's values to its page: the call of
// `window.applyQuillmarrowConfig` with one object holding, for every parameter of the schema in
// order, its value from `config` (its default when unset) as the parameter's type says. Keys
// that the schema lacks are never sent. Texts and keys are escaped as JSON strings, so no value
// can end the string or the call early.
std::string overlayConfigScript(const std::vector<OverlayParam>& schema,
                                const std::map<std::string, std::string>& config);

// A "number" value as the page receives it: the whole text read as a C-locale floating-point
// number (0.0 when it is not one, or not finite), written with at least one fractional digit
// ("5.0") and in exponent form from 1e16 up and below 1e-4 ("1e+16").
std::string overlayNumberText(const std::string& value);

}  // namespace qm
