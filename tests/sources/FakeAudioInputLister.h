#pragma once

#include <tl/expected.hpp>
#include <vector>

#include "sources/AudioInputLister.h"

namespace qm::test {

// The sound server's capture sources as the test sets them: none unless it says otherwise.
class FakeAudioInputLister final : public AudioInputLister {
  public:
    tl::expected<std::vector<AudioInputSource>, PulseError> inputs;
    tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() override {
        return inputs;
    }
};

}  // namespace qm::test
