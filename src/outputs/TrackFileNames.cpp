/*
 * Gives each source of a recording a file path of its own. assign() reduces the source list to one
 * name per identifier and passes these to next(), which tries numbered names until one is free and
 * records it in taken_.
 */
#include "outputs/TrackFileNames.h"

#include <map>
#include <system_error>

#include "outputs/RecordingNames.h"

namespace qm {

TrackFileNames::TrackFileNames(std::filesystem::path folder, std::string prefix,
                               std::string extension, std::string fallback)
    : folder_(std::move(folder)),
      prefix_(std::move(prefix)),
      extension_(std::move(extension)),
      fallback_(std::move(fallback)) {}

std::filesystem::path TrackFileNames::next(const std::string& displayName) {
    const std::string base = prefix_ + cleanedTrackName(displayName, fallback_);
    for (int n = 1;; ++n) {
        const std::string name =
            (n == 1 ? base : base + " (" + std::to_string(n) + ")") + extension_;
        std::error_code error;
        // taken_ covers names handed out whose files do not exist yet: a second "Guest" finds n =
        // 1 taken and gets "Guest (2)".
        if (taken_.contains(name) || std::filesystem::exists(folder_ / name, error)) continue;
        taken_.insert(name);
        return folder_ / name;
    }
}

std::vector<std::pair<std::string, std::filesystem::path>> TrackFileNames::assign(
    const std::vector<std::pair<std::string, std::string>>& sources) {
    std::vector<std::string> order;
    std::map<std::string, std::string> names;
    for (const auto& [id, name] : sources) {
        if (!names.contains(id)) order.push_back(id);
        // The last name wins but the first position stays: (a, X), (b, Y), (a, Z) gives a as Z,
        // then b as Y.
        names[id] = name;
    }
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    for (const auto& id : order) files.emplace_back(id, next(names[id]));
    return files;
}

}  // namespace qm
