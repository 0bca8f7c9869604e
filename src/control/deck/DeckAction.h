#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/JsonCoding.h"
#include "base/Uuid.h"

namespace qm {

// The four routing switches of a mixer channel: on air, solo in headphones, monitor, audio
// follows video.
enum class ChannelRoute { air, cue, monitor, afv };

inline constexpr EnumTable<ChannelRoute, 4> kChannelRouteNames = {{
    {ChannelRoute::air, "air"},
    {ChannelRoute::cue, "cue"},
    {ChannelRoute::monitor, "monitor"},
    {ChannelRoute::afv, "afv"},
}};

// What a deck tile does when fired. One case and the payload that case carries; fields a case
// does not use keep their defaults, so equality compares the case and its payload only.
struct DeckAction {
    enum class Case {
        loadLayout,
        take,
        cut,
        punchBlack,
        punchBRB,
        toggleRecord,
        saveReplay,
        toggleStream,
        toggleChannelAir,
        toggleChannelRoute,
        channelFader,
        channelStrip,
        playSound,
        stopSounds,
        fireGraphic,
        fireTransition,
        masterStrip,
        programScreenshot,
        restartAudio,
        toggleVirtualCamera,
        toggleNDI,
        presenterBar,
        presenterZoomReset,
        presenterClearInk,
    };
    static constexpr std::size_t kCaseCount = 24;
    enum class Payload { none, uuid, text, textAndRoute };

    Case kind = Case::take;
    Uuid uuid;                               // a layout, destination, sound, cue or transition
    std::string text;                        // a mixer channel or output identifier
    ChannelRoute route = ChannelRoute::air;  // toggleChannelRoute only

    static DeckAction plain(Case kind);
    static DeckAction withID(Case kind, const Uuid& id);
    static DeckAction withText(Case kind, std::string text);
    static DeckAction channelRoute(std::string channel, ChannelRoute route);

    static Payload payloadOf(Case kind);
    bool operator==(const DeckAction&) const = default;
};

// The case names, in declaration order, as the JSON form spells them.
extern const std::array<std::string_view, DeckAction::kCaseCount> kDeckActionCaseNames;
std::string_view caseName(DeckAction::Case kind);

void to_json(Json& j, ChannelRoute route);
void from_json(const Json& j, ChannelRoute& route);
void to_json(Json& j, const DeckAction& action);
void from_json(const Json& j, DeckAction& action);

}  // namespace qm

template <>
struct std::hash<qm::DeckAction> {
    std::size_t operator()(const qm::DeckAction& action) const noexcept;
};
