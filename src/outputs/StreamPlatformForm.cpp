/*
 * Supplies the destination editor's defaults, limits and help for a platform. Some answers are
 * plain switches; others are derived, so that they follow their source: the server field's
 * editability comes from the default URL, the slider's end and the caption from the platform
 * table's bit rate cap. The switches have no default branch, which lets a compiler warn when a new
 * enumerator is not handled.
 */
#include "outputs/StreamPlatformForm.h"

namespace qm {

namespace {

QString fromView(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

QString platformDisplayName(StreamPlatform platform) { return fromView(displayName(platform)); }

QString platformSymbol(StreamPlatform platform) { return fromView(symbol(platform)); }

QString defaultServerURL(StreamPlatform platform) {
    switch (platform) {
        case StreamPlatform::twitch:
            return QStringLiteral("rtmps://ingest.global-contribute.live-video.net/app");
        case StreamPlatform::youtube:
            return QStringLiteral("rtmps://a.rtmps.youtube.com:443/live2");
        case StreamPlatform::kick:
            return QStringLiteral("rtmps://fa723fc1b171.global-contribute.live-video.net:443/app");
        case StreamPlatform::facebook:
            return QStringLiteral("rtmps://live-api-s.facebook.com:443/rtmp");
        // These four have no default server. The empty result is also what makes their server
        // field editable.
        case StreamPlatform::tiktok:
        case StreamPlatform::x:
        case StreamPlatform::instagram:
        case StreamPlatform::custom:
            return {};
    }
    return {};
}

// Starting values, not limits. Where a platform has a cap they stay within it: kick starts at 7000
// of 8000, twitch right at its 6000.
std::int64_t defaultVideoBitrateKbps(StreamPlatform platform) {
    switch (platform) {
        case StreamPlatform::twitch:
            return 6000;
        case StreamPlatform::youtube:
            return 9000;
        case StreamPlatform::kick:
            return 7000;
        case StreamPlatform::facebook:
            return 4000;
        case StreamPlatform::tiktok:
            return 4500;
        case StreamPlatform::x:
            return 5000;
        case StreamPlatform::instagram:
            return 3500;
        case StreamPlatform::custom:
            return 6000;
    }
    return 6000;
}

// Giving a platform a default URL therefore makes its field read-only and also allows its cap
// caption to appear.
bool serverIsEditable(StreamPlatform platform) { return defaultServerURL(platform).isEmpty(); }

std::vector<std::int64_t> offeredFrameRates(StreamPlatform platform) {
    // Agrees with the 30 fps maximum in the platform table but is not read from it, so a change
    // there must be repeated here.
    if (platform == StreamPlatform::facebook) return {30};
    return {30, 60};
}

std::int64_t bitrateSliderMaximum(StreamPlatform platform) {
    // 20000 is just the slider's end for platforms without a cap. YouTube's own cap of 51000
    // reaches further.
    return maxVideoBitrateKbps(platform).value_or(20000);
}

std::optional<QString> bitrateCapCaption(StreamPlatform platform) {
    const auto cap = maxVideoBitrateKbps(platform);
    // At present the capped platforms are exactly those with a default server, so the two tests
    // agree. Both are needed once a platform has a cap but no fixed server.
    if (!cap || serverIsEditable(platform)) return std::nullopt;
    // Integer division: 51000 reads as 51 Mbps, and a cap of 6500 would read as 6.
    return platformDisplayName(platform) +
           QStringLiteral(" caps video at %1 Mbps.").arg(*cap / 1000);
}

QString platformHelpText(StreamPlatform platform) {
    switch (platform) {
        case StreamPlatform::twitch:
            // Adjacent literals join with nothing between them, so every piece but the last must
            // end in a space.
            return QStringLiteral(
                "Creator Dashboard → Settings → Stream → Primary Stream Key. The key is "
                "persistent.");
        case StreamPlatform::youtube:
            return QStringLiteral(
                "YouTube Studio → Go Live → Stream settings → Stream key. Persistent; channel "
                "needs "
                "one-time live enablement (24h wait).");
        case StreamPlatform::kick:
            return QStringLiteral(
                "Creator Dashboard → Settings → Stream URL & Key. The key is persistent.");
        case StreamPlatform::facebook:
            return QStringLiteral(
                "facebook.com/live/producer → Streaming software. Use a persistent key from "
                "Advanced "
                "Settings, or paste the per-stream key each time. 8-hour stream limit.");
        case StreamPlatform::tiktok:
            return QStringLiteral(
                "TikTok LIVE Center → LIVE Producer (requires LIVE access: 1,000+ followers, 18+). "
                "TikTok issues a NEW server URL and key for every stream — paste both fresh each "
                "session. Video is portrait 9:16; the 16:9 canvas will letterbox.");
        case StreamPlatform::x:
            return QStringLiteral(
                "X Media Studio (studio.x.com) → Producer → Sources → create an RTMP source "
                "(requires X Premium). Paste its URL + key here — they're reusable. You must still "
                "press Go Live on X after the feed connects.");
        case StreamPlatform::instagram:
            return QStringLiteral(
                "Instagram Live Producer (instagram.com/live/producer, professional account). URL "
                "+ "
                "key expire per session — paste both fresh each time. Portrait 9:16; 4-hour "
                "limit.");
        case StreamPlatform::custom:
            return QStringLiteral(
                "Any RTMP or RTMPS ingest: rtmp(s)://host[:port]/app. The key (stream name) is "
                "appended as the publish path.");
    }
    return {};
}

}  // namespace qm
