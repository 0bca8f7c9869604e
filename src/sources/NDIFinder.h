#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sources/NDIManager.h"

namespace qm {

// The NDI sources seen on the network. Used from one thread at a time.
class NDIFinder {
  public:
    // Null when NDI is unavailable or the runtime refuses a finder.
    static std::unique_ptr<NDIFinder> create(NDIManager& manager);
    ~NDIFinder();
    NDIFinder(const NDIFinder&) = delete;
    NDIFinder& operator=(const NDIFinder&) = delete;

    // The names known now, in the runtime's order; it does not wait for sources to appear.
    std::vector<std::string> currentSourceNames();

  private:
    NDIFinder(ndi::NdiRuntime& runtime, ndi::FinderInstance find)
        : runtime_(runtime), find_(find) {}

    ndi::NdiRuntime& runtime_;
    ndi::FinderInstance find_;
};

}  // namespace qm
