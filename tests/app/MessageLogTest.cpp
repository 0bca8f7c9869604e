/*
 * Appends numbered lines below, at and above the log's limit and checks which lines remain and how
 * often the change signal fired.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/MessageLog.h"

namespace qm {
namespace {

TEST(MessageLog, KeepsTheLastTwoHundredLinesAndAnnouncesEachOne) {
    for (int count : {1, 200, 201, 250}) {
        SCOPED_TRACE(count);
        MessageLog log;
        int announced = 0;
        QObject::connect(&log, &MessageLog::changed, [&] { ++announced; });
        for (int i = 1; i <= count; ++i) log.append("line " + std::to_string(i));
        const auto kept = std::min(count, int(MessageLog::kLimit));
        ASSERT_EQ(log.lines().size(), std::size_t(kept));
        EXPECT_EQ(log.lines().front(), "line " + std::to_string(count - kept + 1));
        EXPECT_EQ(log.lines().back(), "line " + std::to_string(count));
        EXPECT_EQ(announced, count);
    }
}

}  // namespace
}  // namespace qm
