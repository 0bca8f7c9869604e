#pragma once

#include <memory>
#include <mutex>

#include "app/ports/NdiRuntime.h"

namespace qm {

// The NDI output the program fan-out reads on the frame-clock thread and the NDI output
// operation swaps on the main thread. The lock is held only to copy or swap the reference.
class NdiSenderHolder {
  public:
    std::shared_ptr<NdiSender> sender() const {
        std::lock_guard guard(lock_);
        return sender_;
    }
    void setSender(std::shared_ptr<NdiSender> sender) {
        std::lock_guard guard(lock_);
        sender_ = std::move(sender);
    }

  private:
    mutable std::mutex lock_;
    std::shared_ptr<NdiSender> sender_;  // guarded by lock_
};

}  // namespace qm
