#include <gtest/gtest.h>

#include "shell/chat/ChatTabFor.h"

namespace qm {
namespace {

TEST(ChatTabFor, EachKindMakesItsNameAndAddress) {
    struct Case {
        ChatKind kind;
        const char* entry;
        const char* name;
        const char* address;
    };
    const Case cases[]{
        {ChatKind::twitch, "  MyChannel  ", "mychannel",
         "https://www.twitch.tv/popout/mychannel/chat"},
        {ChatKind::kick, "SomeOne", "someone", "https://kick.com/popout/someone/chat"},
        // A pasted channel address is taken whole, as the help text warns.
        {ChatKind::twitch, "https://www.twitch.tv/Foo", "https://www.twitch.tv/foo",
         "https://www.twitch.tv/popout/https://www.twitch.tv/foo/chat"},
        {ChatKind::youTube, "https://www.youtube.com/watch?feature=x&v=abc123&t=5", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v=abc123"},
        {ChatKind::youTube, "https://www.youtube.com/watch?v=a%2Bb+c", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v=a+b+c"},
        {ChatKind::youTube, "https://www.youtube.com/watch?v=", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v="},
        {ChatKind::youTube, "https://youtu.be/abc123?t=5", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v=abc123?t=5"},
        {ChatKind::youTube, "abc123", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v=abc123"},
        {ChatKind::youTube, "https://www.youtube.com/live/xyz", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v=https://www.youtube.com/live/xyz"},
        {ChatKind::youTube, "watch?v&v=b", "YouTube",
         "https://www.youtube.com/live_chat?is_popout=1&v=watch?v&v=b"},
        {ChatKind::customURL, "www.example.com/chat", "example.com",
         "https://www.example.com/chat"},
        {ChatKind::customURL, "http://chat.example.org/room", "chat.example.org",
         "http://chat.example.org/room"},
        {ChatKind::customURL, "HTTPS://x.org", "https", "https://HTTPS://x.org"},
        {ChatKind::customURL, "https://", "Chat", "https://"},
        {ChatKind::customURL, "not a url", "Chat", "https://not a url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(chatTabFor(c.kind, QString::fromUtf8(c.entry)),
                  (ChatTabAddress{QString::fromUtf8(c.name), QString::fromUtf8(c.address)}));
    }
}

}  // namespace
}  // namespace qm
