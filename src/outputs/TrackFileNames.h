#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace qm {

// Hands out the isolated track files of one recording: prefix + cleaned display name +
// extension, with " (2)", " (3)" and so on when two sources clean to the same name or the
// name is already on disk, so that no track ever writes into another's file.
class TrackFileNames {
  public:
    TrackFileNames(std::filesystem::path folder, std::string prefix, std::string extension,
                   std::string fallback);

    std::filesystem::path next(const std::string& displayName);

  private:
    std::filesystem::path folder_;
    std::string prefix_;
    std::string extension_;
    std::string fallback_;
    std::set<std::string> taken_;
};

}  // namespace qm
