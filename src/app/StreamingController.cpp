/*
 * Builds the models behind the streaming panel and the destination editor, and holds the one
 * pending editor request. The panel model gets a callback that stores its request here, and the
 * signal then tells listeners about it. The caller owns the returned models; the collaborators are
 * held by reference and must outlive this object.
 */
#include "app/StreamingController.h"

#include "outputs/StreamDestinationEditorModel.h"
#include "outputs/StreamPanelModel.h"

namespace qm {

StreamingController::StreamingController(StreamDestinationStore& store, StreamingEngine& engine,
                                         TwitchAccount& twitch, Keychain& keychain,
                                         const WallClock& wallClock, MainQueue& mainQueue)
    : store_(store),
      engine_(engine),
      twitch_(twitch),
      keychain_(keychain),
      wallClock_(wallClock),
      mainQueue_(mainQueue) {}

void StreamingController::setStreamEditorRequest(std::optional<StreamEditorRequest> request) {
    // An equal request sends no signal, so the same request is announced again only after it was
    // reset to none.
    if (streamEditorRequest_ == request) return;
    streamEditorRequest_ = std::move(request);
    emit streamEditorRequestChanged();
}

std::unique_ptr<StreamPanelModel> StreamingController::makeStreamPanelModel(
    std::function<void()> dismiss) {
    // The callback captures this controller, so the panel model must not call it once the
    // controller is gone.
    return std::make_unique<StreamPanelModel>(
        store_, engine_, keychain_, twitch_, wallClock_, mainQueue_,
        [this](StreamEditorRequest request) { setStreamEditorRequest(std::move(request)); },
        std::move(dismiss));
}

std::unique_ptr<StreamDestinationEditorModel> StreamingController::makeStreamDestinationEditorModel(
    std::optional<StreamDestination> existing, std::function<void()> dismiss) {
    return std::make_unique<StreamDestinationEditorModel>(store_, keychain_, twitch_,
                                                          std::move(existing), std::move(dismiss));
}

}  // namespace qm
