#include <gtest/gtest.h>

#include "sources/WebBrowserSource.h"

namespace qm {
namespace {

TEST(WebBrowserAddressTest, TypedTextBecomesAnAddressOrNothing) {
    struct Case {
        const char* typed;
        const char* address;  // null: no address
    };
    const Case cases[] = {
        {"  example.com/news  ", "https://example.com/news"},
        {"\n\texample.com\r\n", "https://example.com"},
        {"http://127.0.0.1:8080/a?b=c", "http://127.0.0.1:8080/a?b=c"},
        {"HTTP://example.com/", "http://example.com/"},  // an own web scheme is kept
        {"HTTPS://Example.COM/Path", "https://example.com/Path"},
        {"example.com/a b", nullptr},  // a space inside does not parse either
        {"", nullptr},
        {"   \n ", nullptr},
        {"exa mple.com", nullptr},  // a host with a space does not parse
        {"about:blank", nullptr},   // becomes https://about:blank, whose port is not a number
        {"https://[::1", nullptr},
        {"file:///etc/hostname", nullptr},  // the page host refuses local files
        {" FILE:///etc/hostname", nullptr},
        {"qm-overlay://x/page.html", nullptr},
        // Only web pages with a host: what the page host would refuse is not kept either.
        {"view-source:https://example.com", nullptr},
        {"VIEW-SOURCE:example.com", nullptr},
        {"rtmp://host/app", nullptr},
        {"ftp://example.com/file", nullptr},
        {"javascript://example.com/%0Aalert(1)", nullptr},
        {"chrome://settings", nullptr},
        {"data:text/html,hi", nullptr},
        {"https:///path", nullptr},  // no host
        {"http://", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto address = WebBrowserSource::normalizedAddress(c.typed);
        if (c.address) {
            ASSERT_TRUE(address.has_value());
            EXPECT_EQ(*address, c.address);
        } else {
            EXPECT_FALSE(address.has_value()) << *address;
        }
    }
}

}  // namespace
}  // namespace qm
