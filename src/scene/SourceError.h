#pragma once

#include <string>

namespace qm {

// Why a source could not start, in words for the operator.
struct SourceError {
    std::string message;
};

}  // namespace qm
