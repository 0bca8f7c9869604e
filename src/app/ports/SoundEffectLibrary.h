#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/Uuid.h"

namespace qm {

// One sound of the sound-effect library.
struct SoundEffectItem {
    Uuid id;
    std::string fileName;
};

// The sound-effect library as the model uses it. Main thread only.
class SoundEffectLibrary {
  public:
    virtual ~SoundEffectLibrary() = default;
    // The first sound with the id, in stored order.
    virtual std::optional<SoundEffectItem> sound(const Uuid& id) const = 0;
    virtual std::filesystem::path dir() const = 0;
};

}  // namespace qm
