#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "outputs/SharedVideoEncoder.h"

namespace qm {

// The video encoders of the running streams, one per distinct set of video settings: streams
// at equal settings share one encoder and its packets. An encoder is made when the first stream
// with its settings subscribes and ends when the last subscription goes. (The main and the
// vertical canvas never meet in one encoder: their pictures have different shapes.)
//
// Threads: any; `lock_` guards the list. It is taken after a transport's lock and before an
// encoder's, and held while an encoder opens, so two streams never open twin encoders.
class StreamEncoderPool {
  public:
    tl::expected<std::unique_ptr<SharedVideoEncoder::Subscription>, std::string> subscribe(
        const StreamVideoSettings& settings);
    // The encoders alive now.
    int encoderCount() const;

  private:
    mutable std::mutex lock_;
    // guarded by lock_
    std::vector<std::pair<StreamVideoSettings, std::weak_ptr<SharedVideoEncoder>>> encoders_;
};

}  // namespace qm
