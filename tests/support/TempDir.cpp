/*
 * Creates temporary folders that delete themselves, redirects two environment variables into such
 * a folder for a scope, and reads and writes whole files. ScopedDataDir saves both variables
 * before it overwrites them and restores them at its end; the environment is shared by the
 * process, so nested instances must end in reverse order.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::test {

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
    // real path afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillmarrow-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Gives the owner full access again first, in case a test took it away. Errors are ignored, since
// a destructor must not throw.
TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

namespace {
bool save(const char* name, std::string& value) {
    const char* current = std::getenv(name);
    // Copied, because a later setenv may invalidate the pointer.
    if (current) value = current;
    return current != nullptr;
}
void restore(const char* name, bool had, const std::string& value) {
    if (had) {
        ::setenv(name, value.c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}
}  // namespace

ScopedDataDir::ScopedDataDir() {
    hadData_ = save("QUILLMARROW_DATA_DIR", previousData_);
    hadMedia_ = save("QUILLMARROW_MEDIA_DIR", previousMedia_);
    ::setenv("QUILLMARROW_DATA_DIR", (dir_.path() / "support").c_str(), 1);
    ::setenv("QUILLMARROW_MEDIA_DIR", (dir_.path() / "media").c_str(), 1);
}

ScopedDataDir::~ScopedDataDir() {
    restore("QUILLMARROW_DATA_DIR", hadData_, previousData_);
    restore("QUILLMARROW_MEDIA_DIR", hadMedia_, previousMedia_);
}

// A missing file reads as an empty string, just like an empty one.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::filesystem::path testDataDir() {
    const char* dir = std::getenv("QM_TEST_DATA");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("data");
}

}  // namespace qm::test
