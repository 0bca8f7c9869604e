/*
 * Builds the models behind the stream panel and the destination editor, and holds the request by
 * which the panel asks for that editor.
 */
#include "app/AppModel.h"
#include "outputs/StreamDestinationEditorModel.h"
#include "outputs/StreamPanelModel.h"

namespace qm {

// An equal request returns early, so clearing an empty one emits nothing.
void AppModel::setStreamEditorRequest(std::optional<StreamEditorRequest> request) {
    if (streamEditorRequest_ == request) return;
    streamEditorRequest_ = std::move(request);
    emit streamEditorRequestChanged();
}

// The request callback keeps a bare this, so the panel model must not outlive this object.
std::unique_ptr<StreamPanelModel> AppModel::makeStreamPanelModel(std::function<void()> dismiss) {
    return std::make_unique<StreamPanelModel>(
        *streamStore_, *streaming_, env_.keychain, *twitch_, env_.wallClock, env_.mainQueue,
        [this](StreamEditorRequest request) { setStreamEditorRequest(std::move(request)); },
        std::move(dismiss));
}

std::unique_ptr<StreamDestinationEditorModel> AppModel::makeStreamDestinationEditorModel(
    std::optional<StreamDestination> existing, std::function<void()> dismiss) {
    return std::make_unique<StreamDestinationEditorModel>(*streamStore_, env_.keychain, *twitch_,
                                                          std::move(existing), std::move(dismiss));
}

}  // namespace qm
