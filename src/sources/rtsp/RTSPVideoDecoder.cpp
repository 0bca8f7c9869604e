/*
 * Feeds RTP packets to the depacketizer and passes each access unit it completes to the decode
 * thread. On the way the stored parameter sets become a format description, and that becomes a
 * decoder; both are kept until the sets change in-band. Without either one, the unit is dropped.
 */
#include "sources/rtsp/RTSPVideoDecoder.h"

#include "sources/SourceLog.h"
#include "sources/rtsp/H264PictureSize.h"
#include "sources/rtsp/H264Samples.h"

namespace qm {

void RTSPVideoDecoder::handleRTP(std::span<const std::uint8_t> packet) {
    if (auto units = depacketizer_.handleRTP(packet)) decodeAccessUnit(*units);
}

void RTSPVideoDecoder::decodeAccessUnit(const std::vector<NalUnit>& units) {
    if (depacketizer_.takeFormatChange()) formatDesc_.reset();
    if (!formatDesc_ && depacketizer_.sps() && depacketizer_.pps()) {
        if (refusesPictureSize(*depacketizer_.sps())) return;
        formatDesc_ = makeFormatDescription(*depacketizer_.sps(), *depacketizer_.pps());
        // The old decoder was built for the previous description, so it goes and the next step
        // makes a new one.
        if (formatDesc_) decoder_.reset();
    }
    if (!formatDesc_) return;
    // After a failed creation `decoder_` is still empty, so the next access unit tries again.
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

bool RTSPVideoDecoder::refusesPictureSize(const NalUnit& sps) {
    // A set that cannot be read is left to the decoder, which has the same cap on its area.
    const auto size = codedPictureSize(sps);
    if (!size || (size->width <= kMaxCameraPictureSide && size->height <= kMaxCameraPictureSide)) {
        return false;
    }
    // A refused stream never gets a description, so this check runs again for each access unit;
    // remembering the set keeps the log to one line while it repeats.
    if (refusedSps_ != sps) {
        refusedSps_ = sps;
        const std::string cap = std::to_string(kMaxCameraPictureSide);
        logSourceWarning("RTSP camera " + host_ + " sends pictures of " +
                         std::to_string(size->width) + "×" + std::to_string(size->height) +
                         ", larger than the " + cap + "×" + cap +
                         " the studio takes; its video is refused");
    }
    return true;
}

}  // namespace qm
