#pragma once

#include <filesystem>
#include <string>

namespace qm::test {

// A fresh folder under the system temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Points QUILLMARROW_DATA_DIR (and QUILLMARROW_MEDIA_DIR) at a fresh temporary folder for the
// lifetime of the object, restoring the previous values after.
class ScopedDataDir {
  public:
    ScopedDataDir();
    ~ScopedDataDir();
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::string previousData_, previousMedia_;
    bool hadData_ = false, hadMedia_ = false;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Folder of the current test's checked-in fixtures (tests/<area>/data).
std::filesystem::path testDataDir();

}  // namespace qm::test
