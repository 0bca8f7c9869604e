#include <unistd.h>

#include "app/AppModel.h"
#include "scene/BaseSource.h"
#include "sources/CameraSource.h"

// What the show needs of the system and does not have. X11 asks no screen permission: capture
// is possible when an X server answers. A camera is usable when its device node opens for
// reading and writing, as the V4L2 driver checks. The sound server never refuses a microphone.

namespace qm {

namespace {
bool nodeOpens(const std::string& node) { return ::access(node.c_str(), R_OK | W_OK) == 0; }
}  // namespace

std::vector<std::string> AppModel::permissionWarnings() const {
    std::vector<std::string> warnings;
    const auto showHas = [this](auto match) {
        return std::any_of(sources_.begin(), sources_.end(),
                           [&](const auto& source) { return match(*source); });
    };
    const bool needsScreen = showHas([](const BaseSource& source) {
        return source.kind() == SourceKind::display || source.kind() == SourceKind::window ||
               source.kind() == SourceKind::application;
    });
    if (needsScreen && !devices_->hasScreenRecordingPermission())
        warnings.push_back(
            "Screen Recording permission is off — display/window sources will be black. macOS "
            "updates sometimes reset this.");
    const auto& opens = env_.ports.deviceNodeOpens ? env_.ports.deviceNodeOpens : nodeOpens;
    const bool cameraRefused = showHas([&](const BaseSource& source) {
        const auto* camera = dynamic_cast<const CameraSource*>(&source);
        return camera && !opens(camera->device().path);
    });
    if (cameraRefused)
        warnings.push_back("Camera permission is off — camera sources will be black.");
    return warnings;
}

// The system has no privacy settings to open at a section: nothing is opened or changed.
void AppModel::openPrivacySettings(const std::string&) {}

}  // namespace qm
