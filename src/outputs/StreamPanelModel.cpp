/*
 * Builds the popover's rows on demand from the destination store and the engine's states and
 * health figures, and turns button presses into calls on them. Rows are not cached: the change
 * signals of the store, engine, health model and Twitch account are forwarded as changed(), after
 * which a view can ask for rows() again. A self-renewing timer emits the same signal while the
 * engine is active.
 */
#include "outputs/StreamPanelModel.h"

#include <algorithm>

#include "base/ReferenceDate.h"
#include "base/WallClock.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamPlatformForm.h"
#include "outputs/StreamingEngine.h"
#include "outputs/TwitchAccount.h"

namespace qm {

StreamPanelModel::StreamPanelModel(StreamDestinationStore& store, StreamingEngine& engine,
                                   Keychain& keychain, TwitchAccount& twitch,
                                   const WallClock& wallClock, MainQueue& mainQueue,
                                   PublishRequest publishEditorRequest,
                                   std::function<void()> dismiss, QObject* parent)
    : QObject(parent),
      store_(store),
      engine_(engine),
      keychain_(keychain),
      twitch_(twitch),
      wallClock_(wallClock),
      mainQueue_(mainQueue),
      publishEditorRequest_(std::move(publishEditorRequest)),
      dismiss_(std::move(dismiss)) {
    connect(&store_, &StreamDestinationStore::destinationsChanged, this,
            &StreamPanelModel::changed);
    connect(&engine_, &StreamingEngine::statesChanged, this, &StreamPanelModel::changed);
    connect(&engine_.health(), &StreamHealthModel::healthChanged, this, &StreamPanelModel::changed);
    // The four signals share one signature, so their member pointers fit in one list.
    for (auto signal : {&TwitchAccount::usernameChanged, &TwitchAccount::broadcasterIDChanged,
                        &TwitchAccount::lastErrorChanged, &TwitchAccount::busyChanged})
        connect(&twitch_, signal, this, &StreamPanelModel::changed);
    scheduleTick();
}

StreamPanelModel::~StreamPanelModel() {
    // Takes back the pending tick, which would otherwise still be queued for a model that is gone.
    if (tickToken_) mainQueue_.cancel(*tickToken_);
}

// The live clocks advance only when the panel redraws: once a second while anything streams.
void StreamPanelModel::scheduleTick() {
    // Each post fires once, so the callback posts the next one. It does so even while nothing
    // streams, and a stream started later finds the tick already running.
    tickToken_ = mainQueue_.postAfter(kTickInterval, lifetime_.guard([this] {
        tickToken_.reset();
        if (engine_.isActive()) {
            ++tick_;
            emit changed();
        }
        scheduleTick();
    }));
}

std::vector<StreamRowView> StreamPanelModel::rows() const {
    std::vector<StreamRowView> rows;
    for (const auto& destination : store_.destinations()) rows.push_back(row(destination));
    return rows;
}

StreamRowView StreamPanelModel::row(const StreamDestination& destination) const {
    // One copy of the state feeds the dot, status line and button, so they agree within a row.
    const StreamState state = engine_.state(destination.id);
    StreamRowView view;
    view.destination = destination;
    view.group = streamStateGroup(state);
    view.dot = streamDotColor(state);
    view.glow = state.kind == StreamState::Kind::live;
    view.symbol = platformSymbol(destination.platform);
    view.name = QString::fromStdString(destination.name);
    // bandwidthTest is optional; an unset value is not equal to true and shows no badge.
    view.testBadge =
        destination.platform == StreamPlatform::twitch && destination.bandwidthTest == true;
    view.statusLine =
        streamStatusText(destination.platform, state, timeFromReferenceDate(wallClock_.now()));
    if (destination.effectiveCanvas() == StreamCanvas::vertical)
        view.statusLine += QStringLiteral(" · 9:16");
    view.statusIsError = state.kind == StreamState::Kind::error;
    if (state.kind == StreamState::Kind::live) {
        view.showsHealth = true;
        const auto& health = engine_.health().health();
        if (auto it = health.find(destination.id); it != health.end()) {
            view.healthText = streamHealthText(it->second);
            view.healthWarning = streamHealthIsWarning(it->second);
        }
    }
    // The label goes by the state group, as toggleLive() does, rather than by the live kind alone.
    const bool active = view.group == StreamStateGroup::active;
    view.buttonLabel = active ? QStringLiteral("Stop") : QStringLiteral("Go Live");
    view.buttonTooltip =
        (active ? QStringLiteral("Stop streaming to ") : QStringLiteral("Start streaming to ")) +
        view.name;
    return view;
}

bool StreamPanelModel::isEmpty() const { return store_.destinations().empty(); }

bool StreamPanelModel::showsTwitchSection() const {
    return twitch_.storedToken().has_value() && twitch_.broadcasterID().has_value();
}

void StreamPanelModel::addDestination() {
    // dismiss_ may be empty and is tested. publishEditorRequest_ is called untested and must be
    // set, as an empty std::function throws.
    if (dismiss_) dismiss_();
    // The fresh id makes each request distinct, even two in a row with the same content.
    publishEditorRequest_(StreamEditorRequest{Uuid::generate(), std::nullopt});
}

void StreamPanelModel::editDestination(const StreamDestination& destination) {
    if (dismiss_) dismiss_();
    publishEditorRequest_(StreamEditorRequest{Uuid::generate(), destination});
}

void StreamPanelModel::toggleLive(const StreamDestination& destination) {
    if (streamStateGroup(engine_.state(destination.id)) == StreamStateGroup::stopped) {
        engine_.start(destination);
        return;
    }
    engine_.stop(destination.id);
    // A StreamSession reports nothing more once stopped, so the idle state is set explicitly,
    // after the stop.
    engine_.setState(destination.id, StreamState::idle());
}

void StreamPanelModel::deleteDestination(const StreamDestination& destination) {
    // The stream ends before its destination leaves the list; otherwise it could run on with no
    // row left to stop it.
    engine_.stop(destination.id);
    engine_.setState(destination.id, StreamState::idle());
    auto remaining = store_.destinations();
    // An id that is not in the list erases nothing, and the later steps still run.
    std::erase_if(remaining, [&](const StreamDestination& d) { return d.id == destination.id; });
    store_.setDestinations(std::move(remaining));
    // The key is kept in the keychain, apart from the list, so removing the entry does not remove
    // it.
    StreamDestinationStore::deleteStreamKey(keychain_, destination.id);
    store_.save();
}

void StreamPanelModel::updateTwitchStreamInfo() { twitch_.updateStreamInfo(); }

}  // namespace qm
