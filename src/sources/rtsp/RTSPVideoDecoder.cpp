#include "sources/rtsp/RTSPVideoDecoder.h"

#include "sources/SourceLog.h"
#include "sources/rtsp/H264Samples.h"

namespace qm {

void RTSPVideoDecoder::handleRTP(std::span<const std::uint8_t> packet) {
    if (auto units = depacketizer_.handleRTP(packet)) decodeAccessUnit(*units);
}

void RTSPVideoDecoder::decodeAccessUnit(const std::vector<NalUnit>& units) {
    if (depacketizer_.takeFormatChange()) formatDesc_.reset();
    if (!formatDesc_ && depacketizer_.sps() && depacketizer_.pps()) {
        formatDesc_ = makeFormatDescription(*depacketizer_.sps(), *depacketizer_.pps());
        if (formatDesc_) decoder_.reset();
    }
    if (!formatDesc_) return;
    if (!decoder_) createDecoder();
    if (!decoder_) return;
    thread_.submit(decoder_, lengthPrefixedSample(units), holdsIdrSlice(units));
}

void RTSPVideoDecoder::createDecoder() {
    auto made = H264DecodeSession::create(*formatDesc_);
    if (!made) {
        logSourceWarning("RTSP decoder create failed: " + std::to_string(made.error()));
        return;
    }
    decoder_ = std::move(*made);
    ++decodersMade_;
}

}  // namespace qm
