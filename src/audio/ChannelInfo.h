#pragma once

#include <string>

namespace qm {

// One mixer channel's published row: what the mixer panel and the deck's audio strips show and
// edit. Every field is set by the code that creates the row.
struct ChannelInfo {
    std::string id;
    std::string name;
    float level = 0;  // fader gain, linear
    bool air = false;
    bool cue = false;
    bool monitor = false;
    bool afv = false;
    bool removable = false;
    std::string icon;
    bool operator==(const ChannelInfo&) const = default;
};

}  // namespace qm
