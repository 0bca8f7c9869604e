#pragma once

#include <QString>

namespace qm {

// What the add-chat sheet's entry names, in the order of its segments.
enum class ChatKind { twitch = 0, kick = 1, youTube = 2, customURL = 3 };

struct ChatTabAddress {
    QString name;
    QString urlString;

    bool operator==(const ChatTabAddress&) const = default;
};

inline constexpr char kTwitchHost[] = "www.twitch.tv";
inline constexpr char kKickHost[] = "kick.com";
inline constexpr char kYouTubeHost[] = "www.youtube.com";
inline constexpr char kYouTubeShortLinkHost[] = "youtu.be";

// The tab an entry makes: a channel's pop-out chat, a video's live chat, or any page. The entry
// goes into the address as typed (trimmed), without encoding or checks.
ChatTabAddress chatTabFor(ChatKind kind, const QString& entry);

// The video id of a YouTube watch address, short link or bare id.
QString youTubeVideoID(const QString& entry);

}  // namespace qm
