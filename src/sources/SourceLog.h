#pragma once

#include <string_view>

namespace qm {

// Writes one line about a source to the system log (category quillmarrow.sources).
void logSourceWarning(std::string_view line);

}  // namespace qm
