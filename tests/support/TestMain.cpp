#include <gmock/gmock.h>
#include <gtest/gtest.h>

// CTest counts a binary as skipped when it exits with this status (SKIP_RETURN_CODE).
constexpr int kSkippedStatus = 77;

// A binary whose tests pass but some of which were skipped (a peer program not installed) reports
// itself skipped, so that the run's summary shows what did not run instead of a pass.
int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const auto& unit = *testing::UnitTest::GetInstance();
    if (status == 0 && unit.skipped_test_count() > 0) return kSkippedStatus;
    return status;
}
