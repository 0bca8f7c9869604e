/*
 * Builds the AI generator by handing it direct references to six services and a set of callbacks,
 * through which its results reach the log, the source library and the Program captures.
 */
#include "ai/AIConfig.h"
#include "ai/AIServiceClient.h"
#include "app/AIGeneration.h"
#include "app/AppModel.h"
#include "app/MediaFolders.h"
#include "app/StillPicture.h"

// What AI generation needs of the show: its stores, the still decoder and the Program picture.

namespace qm {

namespace fs = std::filesystem;

std::unique_ptr<AIGeneration> AppModel::makeAIGeneration() {
    AIGeneration::Studio studio;
    // The callbacks hold the bare model pointer and look up their members only when called, so
    // `library_` and `captures_` may still be unset here but must exist by the first call.
    studio.log = [this](const std::string& line) { log_.append(line); };
    studio.registerSource = [this](std::shared_ptr<BaseSource> source) {
        library_->registerSource(std::move(source));
    };
    studio.registerClip = [this](const std::string& id, const std::string& name,
                                 const fs::path& file) { library_->registerClip(id, name, file); };
    studio.decodeStill = [this](const fs::path& file, std::function<void(PixelBufferRef)> done) {
        library_->decodeImage(file, std::move(done));
    };
    studio.programFramePNG = [this](std::function<void(std::optional<QByteArray>)> done) {
        captures_->programFramePNG(std::move(done));
    };
    // Only the address is passed, so no folder is looked up at this point.
    studio.generatedFolder = &generatedFolderURL;
    studio.clipsFolder = &clipsFolderURL;
    // Unlike the callbacks, these pointers are dereferenced at once, so all six objects must be
    // built before this runs.
    return std::make_unique<AIGeneration>(
        AIGeneration::Services{*aiClient_, *ai_, *aiUsage_, *overlayStore_, *sfxStore_,
                               *sourcesStore_},
        std::move(studio));
}

}  // namespace qm
