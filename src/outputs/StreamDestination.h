#pragma once

#include <optional>
#include <string>

#include "base/JsonCoding.h"
#include "base/Uuid.h"
#include "outputs/StreamPlatform.h"
#include "outputs/StreamQuality.h"

namespace qm {

// Which canvas a destination carries: the 16:9 program or the 9:16 vertical canvas.
enum class StreamCanvas { main, vertical };

inline constexpr EnumTable<StreamCanvas, 2> kStreamCanvasNames = {{
    {StreamCanvas::main, "main"},
    {StreamCanvas::vertical, "vertical"},
}};

// One saved place to publish to. The stream key is not part of it: it is a keychain item
// named by `id` (see StreamDestinationStore).
struct StreamDestination {
    Uuid id = Uuid::generate();
    std::string name;
    StreamPlatform platform = StreamPlatform::custom;
    std::string serverURL;
    StreamQuality quality;
    std::optional<bool> bandwidthTest;   // only meaningful on Twitch
    std::optional<StreamCanvas> canvas;  // absent: main
    bool operator==(const StreamDestination&) const = default;

    StreamCanvas effectiveCanvas() const { return canvas.value_or(StreamCanvas::main); }

    // Lowers the video bit rate and frame rate to the platform's maxima.
    void clampToPlatformLimits();
};

void to_json(Json& j, StreamCanvas canvas);
void from_json(const Json& j, StreamCanvas& canvas);
void to_json(Json& j, const StreamDestination& destination);
void from_json(const Json& j, StreamDestination& destination);

}  // namespace qm
