#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sources/rtsp/H264DecodeSession.h"
#include "sources/rtsp/H264Depacketizer.h"
#include "sources/rtsp/RTSPDecodeThread.h"

namespace qm {

// The video path of one RTSP client: RTP packets in, BGRA pictures out on the decode thread.
// The format description is made from the parameter sets at the first marker bit after both
// are known, and made again (with a new decoder) at the next marker bit after an in-band
// change; sets from a session description replace the stored ones but keep the decoder. A
// stream whose pictures are larger than the studio takes is refused before anything is made for
// it, with one log line per parameter set. Used on the client's queue; `invalidate` may be called
// from any thread.
class RTSPVideoDecoder {
  public:
    // `host` names the camera in log lines.
    RTSPVideoDecoder(std::string host, RTSPDecodeThread::FrameHandler onFrame)
        : host_(std::move(host)), thread_(std::move(onFrame)) {}

    void handleRTP(std::span<const std::uint8_t> packet);
    void resetConnection() { depacketizer_.resetConnection(); }
    void setParameterSets(std::optional<NalUnit> sps, std::optional<NalUnit> pps) {
        depacketizer_.setParameterSets(std::move(sps), std::move(pps));
    }
    // No picture is delivered once this returns; the decoder is dropped on the client's queue.
    void invalidate() { thread_.close(); }
    void dropDecoder() { decoder_.reset(); }

    const H264Depacketizer& depacketizer() const { return depacketizer_; }
    std::size_t decodersMade() const { return decodersMade_; }

  private:
    void decodeAccessUnit(const std::vector<NalUnit>& units);
    void createDecoder();
    // True, logged once per set, when `sps` declares pictures larger than the studio takes.
    bool refusesPictureSize(const NalUnit& sps);

    const std::string host_;
    H264Depacketizer depacketizer_;
    std::optional<NalUnit> refusedSps_;
    std::optional<std::vector<std::uint8_t>> formatDesc_;
    std::shared_ptr<H264DecodeSession> decoder_;
    std::size_t decodersMade_ = 0;
    RTSPDecodeThread thread_;  // last: its pictures stop before the rest goes
};

}  // namespace qm
