/*
 * Composes the data and recording folders from environment variables and Qt, with an explicit
 * override winning over the desktop convention. The functions only build paths: they neither
 * create a folder nor check that one exists.
 */
#include "base/AppPaths.h"

#include <QStandardPaths>
#include <cstdlib>

namespace qm {

namespace {
std::filesystem::path fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the callers need only test for an
    // empty path.
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}
}  // namespace

std::filesystem::path applicationSupportDirectory() {
    // The override is used as it stands, without a "Quillmarrow" subfolder.
    if (auto overridden = fromEnvironment("QUILLMARROW_DATA_DIR"); !overridden.empty())
        return overridden;
    auto dataHome = fromEnvironment("XDG_DATA_HOME");
    if (dataHome.empty()) dataHome = fromEnvironment("HOME") / ".local" / "share";
    return dataHome / "Quillmarrow";
}

std::filesystem::path applicationSupportFile(std::string_view name) {
    return applicationSupportDirectory() / std::filesystem::path(name);
}

std::filesystem::path defaultMediaDirectory() {
    if (auto overridden = fromEnvironment("QUILLMARROW_MEDIA_DIR"); !overridden.empty())
        return overridden;
    auto movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString();
    // Qt gives an empty string when it cannot determine the location.
    if (movies.empty()) movies = (fromEnvironment("HOME") / "Videos").string();
    return std::filesystem::path(movies) / "Quillmarrow";
}

}  // namespace qm
