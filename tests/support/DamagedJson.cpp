/*
 * Builds broken JSON texts in memory, each with a name for its damage.
 */
#include "DamagedJson.h"

namespace qm::test {

// levels must not be negative, or the cast yields a huge count.
std::string nestedArrays(int levels, const std::string& inner) {
    const auto count = static_cast<std::size_t>(levels);
    return std::string(count, '[') + inner + std::string(count, ']');
}

std::vector<DamagedFile> damagedJsonFiles() {
    return {
        {"garbage", "{not json"},
        {"truncated", R"({"a": [{"id": 1}, {"id")"},
        {"null", "null"},
        {"too deep", "{\"a\": " + nestedArrays(100'000) + "}"},
    };
}

}  // namespace qm::test
