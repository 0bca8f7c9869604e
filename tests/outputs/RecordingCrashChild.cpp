// Records a few seconds of synthetic program into the file named on the command line, reports
// "appended" and then waits to be killed, as a crash or power loss would end a recording.
#include <unistd.h>

#include <cstdio>

#include "SyntheticMedia.h"
#include "outputs/ProgramRecorder.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    qm::ManualHostClock clock(100.0);
    qm::ProgramRecorder recorder(clock, 100000);
    if (!recorder.start(argv[1], 30, qm::ProgramRecorder::Quality::hevcHigh, true, 320, 180)) {
        return 1;
    }
    std::int64_t sample = 0;
    double audioTime = 100.0;
    for (int i = 0; i < 150; ++i) {
        const double t = 100.0 + i / 30.0;
        recorder.appendVideo(qm::test::syntheticFrame(320, 180, i), t);
        for (; audioTime < t + 1.0 / 30; audioTime += 1024.0 / 48000, sample += 1024) {
            recorder.appendAudio(qm::test::toneBlock(sample), audioTime);
        }
    }
    std::puts("appended");
    std::fflush(stdout);
    for (;;) ::pause();
}
