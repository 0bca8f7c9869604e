#pragma once

#include "base/PixelBuffer.h"

namespace qm {

// Hands one program frame to the outputs in their fixed order: program recorder, NDI sender
// (when one runs), isolated video recorder (the time only: it fetches its sources' frames),
// streaming, replay. Each output decides for itself whether it uses the frame; none of them
// waits. Frame-clock thread.
template <class Recorder, class NdiHolder, class IsoVideoRecorder, class Streaming, class Replay>
void fanOutProgramFrame(const PixelBufferRef& frame, double time, Recorder& recorder,
                        const NdiHolder& ndi, IsoVideoRecorder& isoVideoRecorder,
                        Streaming& streaming, Replay& replay) {
    recorder.appendVideo(frame, time);
    if (const auto sender = ndi.sender()) sender->sendVideo(frame, time);
    isoVideoRecorder.appendFrames(time);
    streaming.feedVideoMain(frame, time);
    replay.appendVideo(frame, time);
}

}  // namespace qm
