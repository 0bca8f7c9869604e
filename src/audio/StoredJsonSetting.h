#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/JsonCoding.h"

namespace qm {

class Settings;

// A JSON document stored as text under one settings key. A stored value that does not parse or
// decode reads as none; the next write first copies it to "<key>.unreadable" and logs one line,
// so a damaged value is never simply overwritten.
class StoredJsonSetting {
  public:
    // `decodes` tells whether a parsed document is readable (decoding it does not throw).
    StoredJsonSetting(Settings& settings, std::string key,
                      std::function<bool(const Json&)> decodes);

    // The stored document when it is present and readable.
    std::optional<Json> read() const;
    // Stores `document` compactly, at once.
    void write(const Json& document);

  private:
    Settings& settings_;
    std::string key_;
    std::function<bool(const Json&)> decodes_;
};

}  // namespace qm
