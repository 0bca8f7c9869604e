#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/PixelBuffer.h"

namespace qm {

// The program's NDI output. `sendVideo` runs on the frame-clock thread and never blocks.
class NdiSender {
  public:
    virtual ~NdiSender() = default;
    virtual void sendVideo(const PixelBufferRef& frame, double hostTime) = 0;
};

// Sources seen on the network; asked on the "Quillmarrow.NDIFind" queue.
class NdiFinder {
  public:
    virtual ~NdiFinder() = default;
    virtual std::vector<std::string> currentSourceNames() = 0;
};

// The NDI runtime, when one is installed.
class NdiRuntime {
  public:
    virtual ~NdiRuntime() = default;
    // Null when the runtime cannot make a finder.
    virtual std::shared_ptr<NdiFinder> makeFinder() = 0;
};

}  // namespace qm
