/*
 * Checks which strings count as a plain file name that cannot lead out of its folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/BareFileName.h"

namespace qm {
namespace {

TEST(BareFileNameTest, OnlyPlainNamesStayInsideTheFolder) {
    struct Case {
        std::string name;
        bool bare;
    };
    // Only the exact names "." and ".." are refused, so "..." and ".hidden" pass. The last name is
    // built with its length, or it would end at the zero byte.
    const Case cases[] = {
        {"builtin-ding.wav", true},
        {"user-1.MP3", true},
        {".hidden", true},
        {"...", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../outside.wav", false},
        {"a/b.wav", false},
        {"/etc/passwd", false},
        {"dir/", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isBareFileName(c.name), c.bare);
    }
}

}  // namespace
}  // namespace qm
