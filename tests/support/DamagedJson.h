#pragma once

#include <string>
#include <vector>

namespace qm::test {

// `levels` arrays nested inside each other around `inner`.
std::string nestedArrays(int levels, const std::string& inner = "");

struct DamagedFile {
    std::string name;
    std::string bytes;
};

// Files every store must keep aside rather than overwrite: not JSON, cut short, `null`, and
// nested far deeper than any stored document.
std::vector<DamagedFile> damagedJsonFiles();

}  // namespace qm::test
