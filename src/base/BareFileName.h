#pragma once

#include <string_view>

namespace qm {

// A name read from a stored document that is joined to a folder: true only for a plain file
// name (not empty, no '/' or NUL, not "." or ".."), so the path stays inside the folder.
bool isBareFileName(std::string_view name);

}  // namespace qm
