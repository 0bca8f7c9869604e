#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "RealtimeProbe.h"
#include "render/ModelPersonSegmenter.h"
#include "render/tflite/KernelThreads.h"
#include "render/tflite/TfliteInterpreter.h"

namespace qm::tflite {
namespace {

// Once made, an interpreter runs each frame in the buffers it sized up front: the caller's thread
// allocates nothing, whether it runs the kernels alone or shares them with the kernel threads.
TEST(TfliteInterpreter, RunningAFrameAllocatesNothing) {
    for (const char* name :
         {"selfie_segmentation_landscape.tflite", "selfie_segmentation.tflite"}) {
        SCOPED_TRACE(name);
        std::ifstream file(segmentationModelDirectory() / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                              std::istreambuf_iterator<char>()};
        if (bytes.empty()) GTEST_SKIP() << "segmentation models missing: run tools/fetch-models";
        auto model = TfliteModel::parse(bytes);
        ASSERT_TRUE(model);
        auto interpreter = TfliteInterpreter::create(*model);
        ASSERT_TRUE(interpreter);
        std::fill(interpreter->input(), interpreter->input() + interpreter->inputShape().size(),
                  0.5f);
        interpreter->run();  // the kernel threads start on the first use
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(alone ? "alone" : "with the kernel threads");
            std::optional<KernelThreads::CallerOnly> callerOnly;
            if (alone) callerOnly.emplace();
            const auto before = test::realtimeCounts();
            interpreter->run();
            const auto used = test::realtimeCounts() - before;
            EXPECT_EQ(used.news, 0u);
            if (test::countsCAllocator()) {
                EXPECT_EQ(used.mallocs, 0u);
            }
        }
    }
}

}  // namespace
}  // namespace qm::tflite
