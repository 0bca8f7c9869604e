#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "base/PcmBuffer.h"
#include "platform/codec/FfmpegHandles.h"

namespace qm {

// One encoded replay frame; `host` is the host time at which the frame was composed.
struct ReplayVideoFrame {
    std::shared_ptr<const AVPacket> packet;  // time base: microseconds of the host clock
    double host = 0;
    bool isKeyFrame = false;
};

// A copy of one program audio block; `host` is the host time of its first sample.
struct ReplayAudioBlock {
    std::shared_ptr<const PcmBuffer> pcm;
    double host = 0;
};

// What a replay save writes: copies of the buffered lists and the encoder's description.
struct ReplayContents {
    std::shared_ptr<const AVCodecParameters> videoParameters;
    std::deque<ReplayVideoFrame> video;
    std::deque<ReplayAudioBlock> audio;
};

}  // namespace qm
