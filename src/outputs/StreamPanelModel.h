#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "outputs/StreamDestination.h"
#include "outputs/StreamEditorRequest.h"
#include "outputs/StreamStatusText.h"

namespace qm {

class Keychain;
class StreamDestinationStore;
class StreamingEngine;
class TwitchAccount;
class WallClock;

// What one destination row shows.
struct StreamRowView {
    StreamDestination destination;
    StreamStateGroup group = StreamStateGroup::stopped;
    StreamDotColor dot = StreamDotColor::idle;
    bool glow = false;  // live only
    QString symbol;
    QString name;
    bool testBadge = false;
    QString statusLine;
    bool statusIsError = false;
    bool showsHealth = false;  // live only; the text is empty until figures arrive
    QString healthText;
    bool healthWarning = false;
    QString buttonLabel;
    QString buttonTooltip;
};

// The rules of the streaming popover: its rows, the Twitch section's presence, the redraw tick
// and the add, edit, go-live and delete actions. Holds no streaming state of its own. Lives as
// long as the popover; main thread only.
class StreamPanelModel : public QObject {
    Q_OBJECT
  public:
    static constexpr double kTickInterval = 1.0;
    static constexpr const char* kEmptyText =
        "No destinations yet. Add Twitch, YouTube, Kick, Facebook, or any custom RTMP server, "
        "then go live with one click.";

    using PublishRequest = std::function<void(StreamEditorRequest)>;

    StreamPanelModel(StreamDestinationStore& store, StreamingEngine& engine, Keychain& keychain,
                     TwitchAccount& twitch, const WallClock& wallClock, MainQueue& mainQueue,
                     PublishRequest publishEditorRequest, std::function<void()> dismiss,
                     QObject* parent = nullptr);
    ~StreamPanelModel() override;

    std::vector<StreamRowView> rows() const;
    StreamRowView row(const StreamDestination& destination) const;
    bool isEmpty() const;
    // A stored token and a known broadcaster id.
    bool showsTwitchSection() const;
    TwitchAccount& twitch() const { return twitch_; }
    int tick() const { return tick_; }

    void addDestination();
    void editDestination(const StreamDestination& destination);
    void toggleLive(const StreamDestination& destination);
    void deleteDestination(const StreamDestination& destination);
    void updateTwitchStreamInfo();

  signals:
    // Anything shown changed: destinations, states, health, the Twitch fields or the tick.
    void changed();

  private:
    void scheduleTick();

    StreamDestinationStore& store_;
    StreamingEngine& engine_;
    Keychain& keychain_;
    TwitchAccount& twitch_;
    const WallClock& wallClock_;
    MainQueue& mainQueue_;
    PublishRequest publishEditorRequest_;
    std::function<void()> dismiss_;
    int tick_ = 0;
    std::optional<MainQueue::Token> tickToken_;
    Lifetime lifetime_;
};

}  // namespace qm
