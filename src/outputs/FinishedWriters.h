#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

namespace qm {

// Moves the entries whose file has finished out of `finishing` (writers the owner keeps until
// they have closed their files). The caller lets them go outside its lock: destroying a writer
// joins its thread.
template <class Writer>
std::vector<Writer> takeFinished(std::vector<Writer>& finishing) {
    auto finished = std::partition(finishing.begin(), finishing.end(),
                                   [](const Writer& writer) { return !writer->isFinished(); });
    std::vector<Writer> done;
    std::move(finished, finishing.end(), std::back_inserter(done));
    finishing.erase(finished, finishing.end());
    return done;
}

}  // namespace qm
