#pragma once

#include <memory>

#include "platform/ndi/NdiRuntime.h"

namespace qm {

// Whether NDI can be used, and the runtime every NDI object uses. The runtime is initialised
// once, when the manager is made; it is never shut down. Made on the main thread; `available`
// and `runtime` may be read from any thread.
class NDIManager {
  public:
    // The process's manager, made on first use: the installed NDI runtime, or NDI unavailable.
    static NDIManager& shared();

    // A null runtime, or one whose initialisation fails, leaves NDI unavailable.
    explicit NDIManager(std::shared_ptr<ndi::NdiRuntime> runtime);

    bool available() const { return available_; }
    // Null when NDI is unavailable.
    ndi::NdiRuntime* runtime() const { return available_ ? runtime_.get() : nullptr; }

  private:
    std::shared_ptr<ndi::NdiRuntime> runtime_;
    bool available_ = false;
};

}  // namespace qm
