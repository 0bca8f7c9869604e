#pragma once

#include <string_view>

namespace qm {

// Appends one line to "audio.log" in the application-support folder. Safe from any thread but a
// real-time one (it does file I/O); failures lose the line silently.
void audioLog(std::string_view message);

}  // namespace qm
