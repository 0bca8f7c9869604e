#pragma once

#include <string>
#include <string_view>

namespace qm {

// Removes every occurrence of the stream key (with the bandwidth-test suffix that may follow
// it) from a text bound for a log or the operator, leaving "<key>" in its place.
std::string withoutStreamKey(std::string_view text, std::string_view key);

}  // namespace qm
