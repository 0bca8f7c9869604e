#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonCoding.h"

namespace qm {

class AppModel;

// The import of a scene collection saved by OBS: its sources through the model's adders, its
// scenes as layouts "OBS: <scene>" in the model's layout store. Main thread only.

struct OBSImportResult {
    int layouts = 0;
    int sources = 0;
    std::vector<std::string> unmapped;
    bool operator==(const OBSImportResult&) const = default;
};

// Larger collections are unreadable.
inline constexpr std::size_t kMaxOBSCollectionBytes = 32u << 20;
// How many unmapped entries the operator's alert lists before "and N more".
inline constexpr std::size_t kOBSAlertUnmappedLimit = 20;

// Reads the collection at `file` and adds what it maps. A file that cannot be used adds nothing
// and gives (0, 0, ["unreadable file (<reason>)"]).
OBSImportResult importOBSSceneCollection(const std::filesystem::path& file, AppModel& model);

// The id of the source (or audio channel) now standing for one OBS source, none when its kind
// is not supported or what it names is not here.
std::optional<std::string> mapOBSSource(const std::string& kind, const std::string& name,
                                        const Json& settings, AppModel& model);

// Kinds that become mixer channels: they have no picture for a layer to show.
bool isOBSAudioKind(std::string_view kind);

// The kind as the unmapped list names it: "window capture", "display capture", "audio source" or
// the kind itself.
std::string describeOBSSourceKind(const std::string& kind);

// "Imported 2 scenes and 1 source from OBS (…)", then "Couldn't map: …" when something was left
// out, listing at most `unmappedLimit` entries and then how many more there are.
std::string obsImportSummary(const OBSImportResult& result,
                             std::size_t unmappedLimit = std::numeric_limits<std::size_t>::max());

// OBS's own scenes folder under the user's configuration folder, when it exists.
std::optional<std::filesystem::path> obsScenesFolder();

}  // namespace qm
