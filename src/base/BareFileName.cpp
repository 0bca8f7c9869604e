/*
 * Rejects names by looking at their characters alone, without touching the file system.
 */
#include "base/BareFileName.h"

namespace qm {

bool isBareFileName(std::string_view name) {
    // The explicit length 2 keeps the NUL in the searched set.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace qm
