#pragma once

#include <string>

namespace qm {

// One row of a filter kind's parameter table, shared with the filter editor.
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
