#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/JsonCoding.h"
#include "base/Uuid.h"

namespace qm {

// One successful generation: what was made, with which model, and what it took.
struct AIUsageEvent {
    Uuid id = Uuid::generate();
    double date = 0;  // reference-date seconds
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::string kind;
    std::string model;
    std::int64_t images = 0;
    std::optional<double> costOverride;  // a fixed price that replaces the estimate

    bool operator==(const AIUsageEvent&) const = default;
};

void to_json(Json& j, const AIUsageEvent& event);
// Strict: every key but "costOverride" is required, with its own type.
void from_json(const Json& j, AIUsageEvent& event);

struct UsageTotals {
    double cost = 0;
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t count = 0;
    bool operator==(const UsageTotals&) const = default;
};

}  // namespace qm
