#include "ai/AIConfig.h"
#include "ai/AIServiceClient.h"
#include "app/AIGeneration.h"
#include "app/AppModel.h"
#include "app/StillPicture.h"
#include "render/CompositorEngine.h"

// What AI generation needs of the show: its stores, the still decoder and the Program picture.

namespace qm {

namespace fs = std::filesystem;

std::unique_ptr<AIGeneration> AppModel::makeAIGeneration() {
    AIGeneration::Studio studio;
    studio.log = [this](const std::string& line) { appendLog(line); };
    studio.registerSource = [this](std::shared_ptr<BaseSource> source) {
        library_->registerSource(std::move(source));
    };
    studio.registerClip = [this](const std::string& id, const std::string& name,
                                 const fs::path& file) { library_->registerClip(id, name, file); };
    studio.decodeStill = [this](const fs::path& file, std::function<void(PixelBufferRef)> done) {
        library_->decodeImage(file, std::move(done));
    };
    studio.programFramePNG = [this](std::function<void(std::optional<QByteArray>)> done) {
        programFramePNG(std::move(done));
    };
    studio.generatedFolder = &AppModel::generatedFolderURL;
    studio.clipsFolder = &AppModel::clipsFolderURL;
    return std::make_unique<AIGeneration>(
        AIGeneration::Services{*aiClient_, *ai_, *aiUsage_, *overlayStore_, *sfxStore_,
                               *sourcesStore_},
        std::move(studio));
}

void AppModel::programFramePNG(std::function<void(std::optional<QByteArray>)> done) {
    const auto rendered = engine_->programPixelBuffer();
    if (!rendered) {
        done(std::nullopt);
        return;
    }
    copyRenderedFrame(rendered, [done](AppModel& model, PixelBufferRef copy) {
        if (!copy) {
            done(std::nullopt);
            return;
        }
        model.stillWriteQueue_.async([copy = std::move(copy), done, alive = model.lifetime_.token(),
                                      &mainQueue = model.env_.mainQueue] {
            auto png = encodePNG(*copy);
            mainQueue.post(alive.guard([done, png = std::move(png)] { done(png); }));
        });
    });
}

}  // namespace qm
