#pragma once

#include <tl/expected.hpp>
#include <vector>

#include "platform/audio/AudioDeviceBackend.h"

namespace qm {

// The sound server's capture sources, as discovery needs them.
class AudioInputLister {
  public:
    virtual ~AudioInputLister() = default;
    virtual tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() = 0;
};

// Lists the inputs of the sound server's device backend.
class DeviceBackendInputLister final : public AudioInputLister {
  public:
    explicit DeviceBackendInputLister(AudioDeviceBackend& backend) : backend_(backend) {}
    tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() override {
        return backend_.inputSources();
    }

  private:
    AudioDeviceBackend& backend_;
};

}  // namespace qm
