#pragma once

#include <cstdint>

namespace qm {

// The resident memory of a process and all its descendants (a page host and the renderer
// processes it starts), read from /proc; 0 when the process is gone.
std::uint64_t processTreeResidentBytes(std::int64_t pid);

}  // namespace qm
