#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// Hands out the isolated track files of one recording: prefix + cleaned display name +
// extension, with " (2)", " (3)" and so on when two sources clean to the same name or the
// name is already on disk, so that no track ever writes into another's file.
class TrackFileNames {
  public:
    TrackFileNames(std::filesystem::path folder, std::string prefix, std::string extension,
                   std::string fallback);

    std::filesystem::path next(const std::string& displayName);

    // The file of each (identifier, display name) pair, in list order; a later pair with an
    // identifier already listed only renames it.
    std::vector<std::pair<std::string, std::filesystem::path>> assign(
        const std::vector<std::pair<std::string, std::string>>& sources);

  private:
    std::filesystem::path folder_;
    std::string prefix_;
    std::string extension_;
    std::string fallback_;
    std::set<std::string> taken_;
};

}  // namespace qm
