#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "outputs/StreamPlatform.h"

namespace qm {

// The platform's display name and symbol as the interface shows them.
QString platformDisplayName(StreamPlatform platform);
QString platformSymbol(StreamPlatform platform);

// What the destination editor offers for each platform: its defaults, the form's limits and
// the short how-to text.
QString defaultServerURL(StreamPlatform platform);
std::int64_t defaultVideoBitrateKbps(StreamPlatform platform);
// The four services with one fixed ingest keep their server field read-only.
bool serverIsEditable(StreamPlatform platform);
std::vector<std::int64_t> offeredFrameRates(StreamPlatform platform);
std::int64_t bitrateSliderMaximum(StreamPlatform platform);
// "Twitch caps video at 6 Mbps." for the platforms with a fixed ingest; none otherwise.
std::optional<QString> bitrateCapCaption(StreamPlatform platform);
QString platformHelpText(StreamPlatform platform);

}  // namespace qm
