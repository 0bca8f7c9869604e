/*
 * Converts a usage event to and from a JSON object, with the same key names both ways so that a
 * written event reads back. An unset cost override leaves its key out instead of writing null.
 */
#include "ai/AIUsageEvent.h"

namespace qm {

void to_json(Json& j, const AIUsageEvent& event) {
    j = Json{{"id", event.id},
             {"date", event.date},
             {"inputTokens", event.inputTokens},
             {"outputTokens", event.outputTokens},
             {"kind", event.kind},
             {"model", event.model},
             {"images", event.images}};
    if (event.costOverride) j["costOverride"] = *event.costOverride;
}

void from_json(const Json& j, AIUsageEvent& event) {
    requireObject(j, "AIUsageEvent");
    event.id = required<Uuid>(j, "id");
    event.date = required<double>(j, "date");
    event.inputTokens = requiredInteger<std::int64_t>(j, "inputTokens");
    event.outputTokens = requiredInteger<std::int64_t>(j, "outputTokens");
    event.kind = required<std::string>(j, "kind");
    event.model = required<std::string>(j, "model");
    event.images = requiredInteger<std::int64_t>(j, "images");
    // Cleared first, so an override already held by a reused event cannot survive reading an
    // object without the key.
    event.costOverride.reset();
    readLenient(j, "costOverride", event.costOverride);
}

}  // namespace qm
