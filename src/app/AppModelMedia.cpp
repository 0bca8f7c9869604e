#include "app/AppModel.h"
#include "app/LocalTime.h"
#include "app/MediaFolders.h"
#include "outputs/UniquePath.h"
#include "scene/SourcesStore.h"

// The model's media folders and the lists the media pickers show.

namespace qm {

namespace fs = std::filesystem;

fs::path AppModel::appSupportSubfolderURL(std::string_view name) {
    return appSupportSubfolder(name);
}

fs::path AppModel::snapshotsFolderURL() { return appSupportSubfolder("Snapshots"); }

fs::path AppModel::clipsFolderURL() { return appSupportSubfolder("Clips"); }

fs::path AppModel::generatedFolderURL() { return appSupportSubfolder("Generated"); }

fs::path AppModel::importMediaFile(const fs::path& file, const fs::path& destinationFolder) {
    return qm::importMediaFile(file, destinationFolder);
}

QDateTime AppModel::localNow() const { return localDateTime(env_.wallClock); }

void AppModel::removeUnfinishedSaves() {
    removeLeftoverPartialFiles(clipsFolderURL());
    removeLeftoverPartialFiles(appSupportSubfolderURL("Replays"));
}

std::vector<fs::path> AppModel::savedMediaURLs(SavedSource::Kind kind) const {
    std::vector<fs::path> urls;
    for (const auto& saved : sourcesStore_->saved()) {
        if (saved.kind == kind && saved.filePath) urls.emplace_back(*saved.filePath);
    }
    return urls;
}

std::vector<fs::path> AppModel::recordedMediaFiles() const {
    const auto recordings = recording_->recordingsFolderURL();
    std::vector<fs::path> folders{clipsFolderURL(), appSupportSubfolderURL("Replays"), recordings};
    std::error_code error;
    for (fs::directory_iterator it(recordings, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !typeError) folders.push_back(it->path());
    }
    return mergeExistingFileURLs(listMediaFiles(folders, videoFileExtensions()),
                                 savedMediaURLs(SavedSource::Kind::clip));
}

}  // namespace qm
