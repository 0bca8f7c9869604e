#include "control/deck/DeckAction.h"

#include <cassert>

namespace qm {

const std::array<std::string_view, DeckAction::kCaseCount> kDeckActionCaseNames = {
    "loadLayout",
    "take",
    "cut",
    "punchBlack",
    "punchBRB",
    "toggleRecord",
    "saveReplay",
    "toggleStream",
    "toggleChannelAir",
    "toggleChannelRoute",
    "channelFader",
    "channelStrip",
    "playSound",
    "stopSounds",
    "fireGraphic",
    "fireTransition",
    "masterStrip",
    "programScreenshot",
    "restartAudio",
    "toggleVirtualCamera",
    "toggleNDI",
    "presenterBar",
    "presenterZoomReset",
    "presenterClearInk",
};

std::string_view caseName(DeckAction::Case kind) {
    return kDeckActionCaseNames[static_cast<std::size_t>(kind)];
}

DeckAction::Payload DeckAction::payloadOf(Case kind) {
    switch (kind) {
        case Case::loadLayout:
        case Case::toggleStream:
        case Case::playSound:
        case Case::fireGraphic:
        case Case::fireTransition:
            return Payload::uuid;
        case Case::toggleChannelAir:
        case Case::channelFader:
        case Case::channelStrip:
        case Case::masterStrip:
            return Payload::text;
        case Case::toggleChannelRoute:
            return Payload::textAndRoute;
        default:
            return Payload::none;
    }
}

DeckAction DeckAction::plain(Case kind) {
    assert(payloadOf(kind) == Payload::none);
    DeckAction action;
    action.kind = kind;
    return action;
}

DeckAction DeckAction::withID(Case kind, const Uuid& id) {
    assert(payloadOf(kind) == Payload::uuid);
    DeckAction action;
    action.kind = kind;
    action.uuid = id;
    return action;
}

DeckAction DeckAction::withText(Case kind, std::string text) {
    assert(payloadOf(kind) == Payload::text);
    DeckAction action;
    action.kind = kind;
    action.text = std::move(text);
    return action;
}

DeckAction DeckAction::channelRoute(std::string channel, ChannelRoute route) {
    DeckAction action;
    action.kind = Case::toggleChannelRoute;
    action.text = std::move(channel);
    action.route = route;
    return action;
}

void to_json(Json& j, ChannelRoute route) { j = enumToString(kChannelRouteNames, route); }

void from_json(const Json& j, ChannelRoute& route) {
    route = enumFromJson(kChannelRouteNames, j, "ChannelRoute");
}

void to_json(Json& j, const DeckAction& action) {
    Json payload = Json::object();
    switch (DeckAction::payloadOf(action.kind)) {
        case DeckAction::Payload::none:
            break;
        case DeckAction::Payload::uuid:
            payload["_0"] = action.uuid;
            break;
        case DeckAction::Payload::text:
            payload["_0"] = action.text;
            break;
        case DeckAction::Payload::textAndRoute:
            payload["_0"] = action.text;
            payload["_1"] = action.route;
            break;
    }
    j = encodeKeyed(caseName(action.kind), std::move(payload));
}

void from_json(const Json& j, DeckAction& action) {
    const auto [name, payload] = decodeKeyed(j, kDeckActionCaseNames);
    requireObject(payload, name);
    DeckAction decoded;
    for (std::size_t i = 0; i < kDeckActionCaseNames.size(); ++i) {
        if (kDeckActionCaseNames[i] == name) decoded.kind = static_cast<DeckAction::Case>(i);
    }
    switch (DeckAction::payloadOf(decoded.kind)) {
        case DeckAction::Payload::none:
            break;
        case DeckAction::Payload::uuid:
            readRequired(payload, "_0", decoded.uuid);
            break;
        case DeckAction::Payload::text:
            readRequired(payload, "_0", decoded.text);
            break;
        case DeckAction::Payload::textAndRoute:
            readRequired(payload, "_0", decoded.text);
            readRequired(payload, "_1", decoded.route);
            break;
    }
    action = std::move(decoded);
}

}  // namespace qm

std::size_t std::hash<qm::DeckAction>::operator()(const qm::DeckAction& action) const noexcept {
    using Payload = qm::DeckAction::Payload;
    std::size_t seed = static_cast<std::size_t>(action.kind);
    auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    };
    switch (qm::DeckAction::payloadOf(action.kind)) {
        case Payload::none:
            break;
        case Payload::uuid:
            mix(std::hash<qm::Uuid>{}(action.uuid));
            break;
        case Payload::text:
            mix(std::hash<std::string>{}(action.text));
            break;
        case Payload::textAndRoute:
            mix(std::hash<std::string>{}(action.text));
            mix(std::hash<std::string_view>{}(enumToString(qm::kChannelRouteNames, action.route)));
            break;
    }
    return seed;
}
