#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "outputs/StreamEditorRequest.h"

namespace qm {

class Keychain;
class MainQueue;
class StreamDestinationEditorModel;
class StreamDestinationStore;
class StreamPanelModel;
class StreamingEngine;
class TwitchAccount;
class WallClock;

// The streaming panel and the destination editor over the engine, the destination store and the
// Twitch account the model owns. Each new editor request opens the editor; closing it sets the
// request back to none. Main thread only.
class StreamingController : public QObject {
    Q_OBJECT
  public:
    StreamingController(StreamDestinationStore& store, StreamingEngine& engine,
                        TwitchAccount& twitch, Keychain& keychain, const WallClock& wallClock,
                        MainQueue& mainQueue);

    const std::optional<StreamEditorRequest>& streamEditorRequest() const {
        return streamEditorRequest_;
    }
    void setStreamEditorRequest(std::optional<StreamEditorRequest> request);
    std::unique_ptr<StreamPanelModel> makeStreamPanelModel(std::function<void()> dismiss);
    std::unique_ptr<StreamDestinationEditorModel> makeStreamDestinationEditorModel(
        std::optional<StreamDestination> existing, std::function<void()> dismiss);

  signals:
    void streamEditorRequestChanged();

  private:
    StreamDestinationStore& store_;
    StreamingEngine& engine_;
    TwitchAccount& twitch_;
    Keychain& keychain_;
    const WallClock& wallClock_;
    MainQueue& mainQueue_;
    std::optional<StreamEditorRequest> streamEditorRequest_;
};

}  // namespace qm
