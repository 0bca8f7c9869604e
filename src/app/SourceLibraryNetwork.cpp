/*
 * RTSP cameras and HTML overlays are added and restored here, and the secrets of cameras kept and
 * removed. Adding a camera splits its credentials from the URL, puts them in the keychain under
 * the source id and saves a record with the remaining URL. Restoring reads them back and joins
 * them to that URL for the connection. An overlay rests on a page file instead, which has to exist
 * when it is restored.
 */
#include <QString>

#include "app/DisplayNames.h"
#include "app/MediaFolders.h"
#include "app/RTSPCredentials.h"
#include "app/SourceLibrary.h"
#include "platform/keychain/Keychain.h"
#include "scene/SourcesStore.h"
#include "sources/OverlayStore.h"
#include "sources/RTSPSource.h"
#include "sources/WebOverlaySource.h"

// RTSP cameras and HTML overlays entering the show.

namespace qm {

namespace {
// Starts every camera id and is how forgetSourceSecrets recognises one. Keychain entries are filed
// under the whole id, so a changed prefix would no longer find those already saved.
constexpr std::string_view kRTSPPrefix = "rtsp:";
}  // namespace

std::optional<std::string> SourceLibrary::addRTSPSource(const std::string& url,
                                                        const std::string& name) {
    const auto trimmed = trimmedText(url);
    if (!QString::fromStdString(trimmed).startsWith(u"rtsp://", Qt::CaseInsensitive)) {
        log("RTSP: the URL must start with rtsp://");
        return std::nullopt;
    }
    const auto credentials = splitRTSPPassword(trimmed);
    // Built from the stored URL, so entering the same camera again finds the existing source and
    // returns before anything is written.
    const std::string id = std::string(kRTSPPrefix) + credentials.storedURL;
    if (sourceWithID(id)) return id;
    // The URL with credentials goes only to the source; the record further down gets storedURL.
    const auto connectURL = withRTSPCredentials(credentials.storedURL, credentials);
    // The name falls back from the given one to the URL's host, then to a fixed text, so it is not
    // empty.
    auto shownName = trimSpacesAndTabs(name);
    if (shownName.empty()) shownName = urlHost(credentials.storedURL);
    if (shownName.empty()) shownName = "RTSP Camera";
    keepRTSPSecret(kRTSPPasswordService, id, credentials.password, shownName);
    keepRTSPSecret(kRTSPQueryCredentialsService, id, credentials.queryCredentials, shownName);
    registerSource(
        std::make_shared<RTSPSource>(id, shownName, connectURL, clocks_.mainQueue, clocks_.host));
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::rtsp;
    saved.name = shownName;
    saved.rtspURL = credentials.storedURL;
    stores_.sources.upsert(saved);
    log("Added RTSP source “" + shownName + "” — it connects (and reconnects) automatically.");
    return id;
}

void SourceLibrary::keepRTSPSecret(std::string_view service, const std::string& id,
                                   const std::string& secret, const std::string& shownName) {
    // A camera without this secret makes no entry, and one already in the keychain is not cleared.
    if (secret.empty()) return;
    // A failed save is only logged. The camera still connects now, as its source already has the
    // full URL, but a later restore won't find the secret.
    if (const auto saved = stores_.keychain.save(service, id, secret); !saved)
        log("RTSP: the password of “" + shownName +
            "” could not be kept in the keychain: " + saved.error().message);
}

bool SourceLibrary::restoreRTSPSource(const SavedSource& saved) {
    if (!saved.rtspURL) return false;
    const auto secret = [&](std::string_view service) {
        const auto read = stores_.keychain.read(service, saved.id);
        // The read can fail, or succeed without finding an entry; both give an empty string. The
        // camera is then restored without that secret instead of being dropped.
        return read && *read ? **read : std::string();
    };
    RTSPCredentials secrets;
    secrets.password = secret(kRTSPPasswordService);
    secrets.queryCredentials = secret(kRTSPQueryCredentialsService);
    registerSource(std::make_shared<RTSPSource>(saved.id, saved.name,
                                                withRTSPCredentials(*saved.rtspURL, secrets),
                                                clocks_.mainQueue, clocks_.host));
    return true;
}

void SourceLibrary::forgetSourceSecrets(const std::string& id) {
    // Sources of other kinds return here without touching the keychain.
    if (!id.starts_with(kRTSPPrefix)) return;
    stores_.keychain.remove(kRTSPPasswordService, id);
    stores_.keychain.remove(kRTSPQueryCredentialsService, id);
}

// Only puts the starter page into the overlay store; addOverlaySource brings the item into the
// show.
std::optional<OverlayItem> SourceLibrary::overlayStarterHTML(OverlayStarter starter) {
    return stores_.overlays.add(overlayStarterInfo(starter).storedName,
                                overlayStarterPage(starter));
}

void SourceLibrary::addOverlaySource(const OverlayItem& item) {
    // Derived from the item's id, so an overlay enters the show once and a second call does
    // nothing.
    const std::string id = overlaySourceID(item.id);
    if (sourceWithID(id)) return;
    const auto page = stores_.overlays.pageURL(item);
    if (!page) return;
    auto overlay = std::make_shared<WebOverlaySource>(id, item.name, *page,
                                                      std::map<std::string, std::string>{},
                                                      clocks_.mainQueue, clocks_.host);
    registerSource(overlay);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::overlay;
    saved.name = item.name;
    saved.filePath = page->string();
    // Read back from the source, which was built with an empty map, so the record holds the
    // settings the source itself reports.
    saved.overlayConfig = overlay->config();
    stores_.sources.upsert(saved);
    log("Added overlay “" + item.name + "” to the show.");
}

bool SourceLibrary::restoreOverlaySource(const SavedSource& saved) {
    // Without its page file the overlay is not registered, and the record stays as it is.
    if (!saved.filePath || !isRegularFile(*saved.filePath)) return false;
    registerSource(std::make_shared<WebOverlaySource>(
        saved.id, saved.name, *saved.filePath,
        saved.overlayConfig.value_or(std::map<std::string, std::string>{}), clocks_.mainQueue,
        clocks_.host));
    return true;
}

}  // namespace qm
