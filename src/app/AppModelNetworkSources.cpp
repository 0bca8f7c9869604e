/*
 * Adds RTSP cameras and HTML overlays to the show and restores them from saved records. For a
 * camera, the credentials are split from the URL: the keychain keeps the secrets under the source
 * id, the record keeps the stored URL, and the two are joined again only for the source that
 * connects. Overlays are built from a page file and a configuration, both kept in the record.
 * Forgetting a camera's secrets uses the same id and service names as saving them.
 */
#include <QString>

#include "app/AppModel.h"
#include "app/DisplayNames.h"
#include "app/MediaFolders.h"
#include "app/RTSPCredentials.h"
#include "platform/keychain/Keychain.h"
#include "scene/SourcesStore.h"
#include "sources/OverlayStore.h"
#include "sources/RTSPSource.h"
#include "sources/WebOverlaySource.h"

// RTSP cameras and HTML overlays entering the show.

namespace qm {

namespace {
constexpr std::string_view kRTSPPrefix = "rtsp:";
}  // namespace

std::optional<std::string> AppModel::addRTSPSource(const std::string& url,
                                                   const std::string& name) {
    const auto trimmed = trimmedText(url);
    if (!QString::fromStdString(trimmed).startsWith(u"rtsp://", Qt::CaseInsensitive)) {
        appendLog("RTSP: the URL must start with rtsp://");
        return std::nullopt;
    }
    const auto credentials = splitRTSPPassword(trimmed);
    // The id is built from the stored URL, not the typed one. It ends up in the saved record and
    // serves as the keychain account name, so restoring depends on it staying the same.
    const std::string id = std::string(kRTSPPrefix) + credentials.storedURL;
    // A source already in the show ends the call before any secret or record is written.
    if (sourceWithID(id)) return id;
    const auto connectURL = withRTSPCredentials(credentials.storedURL, credentials);
    // The shown name falls back from the given text to the URL's host, then to a fixed label.
    auto shownName = trimSpacesAndTabs(name);
    if (shownName.empty()) shownName = urlHost(credentials.storedURL);
    if (shownName.empty()) shownName = "RTSP Camera";
    keepRTSPSecret(kRTSPPasswordService, id, credentials.password, shownName);
    keepRTSPSecret(kRTSPQueryCredentialsService, id, credentials.queryCredentials, shownName);
    registerSource(
        std::make_shared<RTSPSource>(id, shownName, connectURL, env_.mainQueue, env_.hostClock));
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::rtsp;
    saved.name = shownName;
    // The record gets the stored URL; the connect URL with its credentials goes to the source
    // alone.
    saved.rtspURL = credentials.storedURL;
    sourcesStore_->upsert(saved);
    appendLog("Added RTSP source “" + shownName +
              "” — it connects (and reconnects) automatically.");
    return id;
}

void AppModel::keepRTSPSecret(std::string_view service, const std::string& id,
                              const std::string& secret, const std::string& shownName) {
    // A camera without this kind of secret leaves no keychain entry. A failed save is only logged:
    // the source still works now, but after a restart it is restored without that secret.
    if (secret.empty()) return;
    if (const auto saved = env_.keychain.save(service, id, secret); !saved)
        appendLog("RTSP: the password of “" + shownName +
                  "” could not be kept in the keychain: " + saved.error().message);
}

bool AppModel::restoreRTSPSource(const SavedSource& saved) {
    if (!saved.rtspURL) return false;
    const auto secret = [&](std::string_view service) {
        const auto read = env_.keychain.read(service, saved.id);
        // Two checks, since the read can fail or can succeed without finding an entry. Both give
        // an empty string, and the source is registered anyway.
        return read && *read ? **read : std::string();
    };
    RTSPCredentials secrets;
    secrets.password = secret(kRTSPPasswordService);
    secrets.queryCredentials = secret(kRTSPQueryCredentialsService);
    registerSource(std::make_shared<RTSPSource>(saved.id, saved.name,
                                                withRTSPCredentials(*saved.rtspURL, secrets),
                                                env_.mainQueue, env_.hostClock));
    return true;
}

void AppModel::forgetSourceSecrets(const std::string& id) {
    // Other kinds of source keep nothing in these keychain services, so their ids are ignored.
    if (!id.starts_with(kRTSPPrefix)) return;
    env_.keychain.remove(kRTSPPasswordService, id);
    env_.keychain.remove(kRTSPQueryCredentialsService, id);
}

std::optional<OverlayItem> AppModel::overlayStarterHTML(OverlayStarter starter) {
    return overlayStore_->add(overlayStarterInfo(starter).storedName, overlayStarterPage(starter));
}

void AppModel::addOverlaySource(const OverlayItem& item) {
    const std::string id = overlaySourceID(item.id);
    // Each overlay item can be in the show once, because its source id follows from the item's id.
    if (sourceWithID(id)) return;
    const auto page = overlayStore_->pageURL(item);
    if (!page) return;
    auto overlay = std::make_shared<WebOverlaySource>(
        id, item.name, *page, std::map<std::string, std::string>{}, env_.mainQueue, env_.hostClock);
    registerSource(overlay);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::overlay;
    saved.name = item.name;
    saved.filePath = page->string();
    // Read back from the new source, which was started with an empty map, so the record holds the
    // configuration the source itself reports.
    saved.overlayConfig = overlay->config();
    sourcesStore_->upsert(saved);
    appendLog("Added overlay “" + item.name + "” to the show.");
}

bool AppModel::restoreOverlaySource(const SavedSource& saved) {
    // If the page file has gone, nothing is registered and the caller gets false. A record without
    // a configuration starts with an empty one.
    if (!saved.filePath || !isRegularFile(*saved.filePath)) return false;
    registerSource(std::make_shared<WebOverlaySource>(
        saved.id, saved.name, *saved.filePath,
        saved.overlayConfig.value_or(std::map<std::string, std::string>{}), env_.mainQueue,
        env_.hostClock));
    return true;
}

}  // namespace qm
