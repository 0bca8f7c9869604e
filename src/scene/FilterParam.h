#pragma once

#include <string>

namespace qm {

// One editable parameter of a filter kind: its key in the stored parameters, the editor's label,
// slider range, default and unit text ("" when none). `log` asks for a logarithmic slider.
struct FilterParam {
    std::string key;
    std::string label;
    double min = 0;
    double max = 1;
    double def = 0;
    std::string unit;
    bool log = false;
    bool operator==(const FilterParam&) const = default;
};

}  // namespace qm
