/*
 * Holds the form's working copy of a destination and turns it into a store write and a keychain
 * write on save. Edits and Twitch account changes all end in the one signal `changed`, after which
 * the form can read its derived answers again. Picking a platform overwrites several fields at
 * once, so loading a saved destination assigns its fields directly and uses the defaults only when
 * there is nothing to edit.
 */
#include "outputs/StreamDestinationEditorModel.h"

#include <QPointer>
#include <algorithm>

#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamPlatformForm.h"
#include "outputs/TwitchAccount.h"

namespace qm {

namespace {

// Compares with the display names of all platforms, not just the selected one, because a name
// filled in for an earlier choice must still be recognised after a switch.
bool isPlatformName(const QString& name) {
    return std::any_of(kAllStreamPlatforms.begin(), kAllStreamPlatforms.end(),
                       [&](StreamPlatform p) { return name == platformDisplayName(p); });
}

}  // namespace

StreamDestinationEditorModel::StreamDestinationEditorModel(
    StreamDestinationStore& store, Keychain& keychain, TwitchAccount& twitch,
    std::optional<StreamDestination> existing, std::function<void()> dismiss, QObject* parent)
    : QObject(parent),
      store_(store),
      keychain_(keychain),
      twitch_(twitch),
      existing_(std::move(existing)),
      dismiss_(std::move(dismiss)) {
    // The Twitch key button's visibility and help text are computed from the account, so its
    // changes must reach the form as well.
    connect(&twitch_, &TwitchAccount::broadcasterIDChanged, this,
            &StreamDestinationEditorModel::changed);
    connect(&twitch_, &TwitchAccount::usernameChanged, this,
            &StreamDestinationEditorModel::changed);
}

void StreamDestinationEditorModel::setName(const QString& name) {
    name_ = name;
    emit changed();
}

void StreamDestinationEditorModel::setServerURL(const QString& url) {
    serverURL_ = url;
    emit changed();
}

void StreamDestinationEditorModel::setStreamKey(const QString& key) {
    streamKey_ = key;
    emit changed();
}

void StreamDestinationEditorModel::setShowKey(bool show) {
    showKey_ = show;
    emit changed();
}

void StreamDestinationEditorModel::setResolution(StreamResolution resolution) {
    quality_.resolution = resolution;
    emit changed();
}

void StreamDestinationEditorModel::setFps(std::int64_t fps) {
    quality_.fps = fps;
    emit changed();
}

void StreamDestinationEditorModel::setAudioBitrateKbps(std::int64_t kbps) {
    quality_.audioBitrateKbps = kbps;
    emit changed();
}

void StreamDestinationEditorModel::setVideoBitrateFromSlider(double value) {
    // The cast drops the fraction: 6130 / 250 is 24.52, which becomes 24 and so 6000. Slider
    // movement within one step ends at the next line without a signal.
    const auto stepped = std::int64_t(value / 250) * 250;
    if (stepped == quality_.videoBitrateKbps) return;
    quality_.videoBitrateKbps = stepped;
    emit changed();
}

void StreamDestinationEditorModel::setBandwidthTest(bool on) {
    bandwidthTest_ = on;
    emit changed();
}

void StreamDestinationEditorModel::setCanvas(StreamCanvas canvas) {
    canvas_ = canvas;
    emit changed();
}

void StreamDestinationEditorModel::applyPlatformDefaults(StreamPlatform platform) {
    platform_ = platform;
    // Replaces the whole quality, so resolution, frame rate and bit rates chosen for the previous
    // platform are lost.
    quality_ = StreamQuality{StreamResolution::p1080, 30, defaultVideoBitrateKbps(platform), 160};
    serverURL_ = defaultServerURL(platform);
    canvas_ = prefersVertical(platform) ? StreamCanvas::vertical : StreamCanvas::main;
    // An empty name or one equal to a platform's display name counts as not typed by the user and
    // follows the new platform; any other name is kept.
    if (name_.isEmpty() || isPlatformName(name_)) name_ = platformDisplayName(platform);
    emit changed();
}

void StreamDestinationEditorModel::loadExisting() {
    if (!existing_) {
        applyPlatformDefaults(StreamPlatform::twitch);
        return;
    }
    platform_ = existing_->platform;
    name_ = QString::fromStdString(existing_->name);
    serverURL_ = QString::fromStdString(existing_->serverURL);
    quality_ = existing_->quality;
    bandwidthTest_ = existing_->bandwidthTest.value_or(false);
    canvas_ = existing_->effectiveCanvas();
    // A repeated load restores the fields above from the saved destination but keeps the key now
    // in the editor. The flag is set even when no key was found, so the keychain is not asked
    // again.
    if (!loadedKey_) {
        streamKey_ = QString::fromStdString(
            StreamDestinationStore::loadStreamKey(keychain_, existing_->id).value_or(""));
        loadedKey_ = true;
    }
    emit changed();
}

void StreamDestinationEditorModel::save() {
    // Starting from the existing destination keeps its id, by which the store finds the entry and
    // the keychain finds the key. A new destination gets a generated id here.
    StreamDestination destination = existing_.value_or(StreamDestination{});
    destination.name = (name_.isEmpty() ? platformDisplayName(platform_) : name_).toStdString();
    destination.platform = platform_;
    destination.serverURL = serverURL_.trimmed().toStdString();
    destination.quality = quality_;
    // Stored only as true and only for Twitch; switching it off or moving to another platform
    // leaves the field absent. The main canvas is likewise stored as absent, which
    // `effectiveCanvas` reads back as main.
    destination.bandwidthTest =
        platform_ == StreamPlatform::twitch && bandwidthTest_ ? std::optional(true) : std::nullopt;
    destination.canvas =
        canvas_ == StreamCanvas::vertical ? std::optional(StreamCanvas::vertical) : std::nullopt;
    // Both calls take the destination by value, so the store clamps its own copy and
    // `destination.id` is still valid for the key below.
    if (existing_)
        store_.update(destination);
    else
        store_.add(destination);
    StreamDestinationStore::saveStreamKey(keychain_, streamKey_.toStdString(), destination.id);
    // Comes last because the editor lives only as long as the sheet this closes; no member may be
    // used after it.
    if (dismiss_) dismiss_();
}

void StreamDestinationEditorModel::cancel() {
    if (dismiss_) dismiss_();
}

void StreamDestinationEditorModel::fillKeyFromTwitch() {
    // The guarded pointer turns null if the editor is destroyed before the answer arrives. An
    // answer without a key leaves the current one in place.
    twitch_.fetchStreamKey([self = QPointer(this)](std::optional<QString> key) {
        if (self && key) self->setStreamKey(*key);
    });
}

QString StreamDestinationEditorModel::title() const {
    return existing_ ? QStringLiteral("Edit destination")
                     : QStringLiteral("Add streaming destination");
}

QString StreamDestinationEditorModel::confirmLabel() const {
    return existing_ ? QStringLiteral("Save") : QStringLiteral("Add");
}

// Tests a trimmed copy, so the field keeps what the user typed; `save` does not repeat this test.
bool StreamDestinationEditorModel::canConfirm() const {
    return !trimSpacesAndTabs(serverURL_).isEmpty();
}

QString StreamDestinationEditorModel::namePlaceholder() const {
    return QStringLiteral("My ") + platformDisplayName(platform_) + QStringLiteral(" stream");
}

bool StreamDestinationEditorModel::showsVerticalWarning() const {
    return prefersVertical(platform_) && canvas_ == StreamCanvas::main;
}

bool StreamDestinationEditorModel::showsTwitchKeyButton() const {
    return platform_ == StreamPlatform::twitch && twitch_.storedToken().has_value() &&
           twitch_.broadcasterID().has_value();
}

QString StreamDestinationEditorModel::twitchKeyButtonHelp() const {
    return QStringLiteral("Fill from your connected Twitch account (") +
           twitch_.username().value_or(QString()) + QStringLiteral(")");
}

QString StreamDestinationEditorModel::bitrateLabel(std::int64_t kbps) {
    // Two significant digits without trailing zeros: 4500 gives "4.5 Mbps" and 6000 gives "6
    // Mbps".
    return QString::asprintf("%.2g", double(kbps) / 1000.0) + QStringLiteral(" Mbps");
}

}  // namespace qm
