/*
 * Converts stored monitor outputs to and from JSON; monitorOutputListDecodes tries a whole list
 * and reports a failed entry as false instead of throwing.
 */
#include "audio/MonitorBus.h"

#include <vector>

#include "audio/StoredNumbers.h"

namespace qm {

void to_json(Json& j, const MonitorOutputData& data) {
    j = Json{{"id", data.id},
             {"name", data.name},
             {"gain", floatJson(data.gain)},
             {"muted", data.muted}};
    if (data.deviceUID) j["deviceUID"] = *data.deviceUID;
}

void from_json(const Json& j, MonitorOutputData& data) {
    requireObject(j, "monitor output");
    readRequired(j, "id", data.id);
    readRequired(j, "name", data.name);
    // The lenient read may leave its target as it was, so an old UID has to be cleared first.
    data.deviceUID.reset();
    readLenient(j, "deviceUID", data.deviceUID);
    data.gain = requiredFloat(j, "gain");
    readRequired(j, "muted", data.muted);
}

bool monitorOutputListDecodes(const Json& j) {
    try {
        if (!j.is_array()) return false;
        j.get<std::vector<MonitorOutputData>>();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qm
