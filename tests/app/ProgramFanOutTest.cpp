/*
 * Checks that one program frame reaches its outputs in a fixed order. Small test types each add a
 * word to one shared list when called, so the list shows both who got the frame and when. The
 * sender comes through a holder that may be empty, and the second call covers that case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramFanOut.h"

namespace qm {
namespace {

using Calls = std::vector<std::string>;

struct Recorder {
    Calls& calls;
    void appendVideo(const PixelBufferRef&, double) { calls.push_back("recorder"); }
};
struct Sender {
    Calls& calls;
    void sendVideo(const PixelBufferRef&, double) { calls.push_back("ndi"); }
};
struct Holder {
    std::shared_ptr<Sender> held;
    std::shared_ptr<Sender> sender() const { return held; }
};
struct IsoRecorder {
    Calls& calls;
    // The cast to int makes time 7 read "iso 7"; std::to_string on the double would give "iso
    // 7.000000".
    void appendFrames(double time) { calls.push_back("iso " + std::to_string(int(time))); }
};
struct Streaming {
    Calls& calls;
    void feedVideoMain(const PixelBufferRef&, double) { calls.push_back("streaming"); }
};
struct Replay {
    Calls& calls;
    void appendVideo(const PixelBufferRef&, double) { calls.push_back("replay"); }
};

TEST(ProgramFanOut, OutputsGetEachFrameInTheirFixedOrderAndNdiOnlyWithASender) {
    Calls calls;
    Recorder recorder{calls};
    IsoRecorder iso{calls};
    Streaming streaming{calls};
    Replay replay{calls};
    const auto frame = PixelBuffer::create(4, 4);

    fanOutProgramFrame(frame, 7, recorder, Holder{std::make_shared<Sender>(Sender{calls})}, iso,
                       streaming, replay);
    EXPECT_EQ(calls, (Calls{"recorder", "ndi", "iso 7", "streaming", "replay"}));

    calls.clear();
    // An empty holder returns a null sender. That step drops out, and the outputs after it still
    // get frame 8.
    fanOutProgramFrame(frame, 8, recorder, Holder{}, iso, streaming, replay);
    EXPECT_EQ(calls, (Calls{"recorder", "iso 8", "streaming", "replay"}));
}

}  // namespace
}  // namespace qm
