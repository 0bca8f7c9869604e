#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "outputs/StreamTransport.h"
#include "platform/codec/BgraFrameConverter.h"
#include "platform/codec/CodecThreadPolicy.h"
#include "platform/codec/FfmpegHandles.h"

namespace qm {

// One H.264 encoder (libx264 at one set of stream video settings: constant bit rate,
// zero-latency tuning, no B-frames, a key frame every interval) whose packets go to every
// stream subscribed to it. Each subscriber offers the frames it is given; the first offer of a
// frame encodes it, later offers of the same frame (or of one closer than the frame rate allows)
// are ignored, so the program is encoded once however many streams carry it. Every subscriber
// has its own packet queue, which it empties at its own pace: a subscriber that falls a second
// behind loses its queue and skips to the next key frame, without holding up the others. A
// subscriber's first packet is a key frame; one that joins a running encoder asks for one. A
// subscriber's dropped pictures are those it offered and lost: a picture lost before it offered
// it counts when it is offered, and one it never offers was dropped (and counted) on its way.
//
// Threads: offers and takes from the subscribers' threads; `lock_` guards the encoder, its
// scaler and the queues, and is taken after a transport's own lock, never before it. Counts as
// one encoder in the codec thread policy for as long as it lives.
class SharedVideoEncoder : public std::enable_shared_from_this<SharedVideoEncoder> {
  public:
    // An encoded picture and its presentation time in host-clock seconds.
    struct Packet {
        ffmpeg::PacketPtr packet;  // pts and dts in the encoder's milliseconds
        double time = 0;
    };

    // A stream's place among the encoder's subscribers; unsubscribes when destroyed.
    class Subscription {
      public:
        Subscription(std::shared_ptr<SharedVideoEncoder> encoder, int id);
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        void offer(const Frame& frame) { encoder_->offer(id_, frame); }
        // Moves the packets queued for this subscriber into `out` (cleared first), in order;
        // returns the frames dropped for it since the last take.
        std::int64_t takePackets(std::vector<Packet>& out) { return encoder_->take(id_, out); }
        // The codec parameters (with the global header) for a muxer's stream.
        const AVCodecParameters& parameters() const { return *encoder_->parameters_; }
        AVRational timeBase() const;

      private:
        std::shared_ptr<SharedVideoEncoder> encoder_;
        int id_;
    };

    static tl::expected<std::shared_ptr<SharedVideoEncoder>, std::string> open(
        const StreamVideoSettings& settings);
    ~SharedVideoEncoder();
    SharedVideoEncoder(const SharedVideoEncoder&) = delete;
    SharedVideoEncoder& operator=(const SharedVideoEncoder&) = delete;

    std::unique_ptr<Subscription> subscribe();

  private:
    struct ParametersDeleter {
        void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    };
    struct Queued {
        Packet packet;
        bool offered = false;  // by this subscriber
    };
    struct Subscriber {
        std::deque<Queued> queue;
        bool awaitingKeyFrame = true;
        std::int64_t dropped = 0;  // since the last take
        // Times of pictures lost before this subscriber offered them, oldest first.
        std::deque<double> lostUnoffered;
    };

    SharedVideoEncoder(const StreamVideoSettings& settings,
                       std::unique_ptr<CodecThreadPolicy::Lease> lease,
                       ffmpeg::CodecContextPtr context);
    void offer(int id, const Frame& frame);
    std::int64_t take(int id, std::vector<Packet>& out);
    void unsubscribe(int id);
    // Hands a packet of the picture that subscriber `offeredBy` offered to every subscriber.
    void deliver(const AVPacket& packet, int offeredBy);
    void handOver(Subscriber& subscriber, const AVPacket& packet, double time, bool key,
                  bool offered);
    void lose(Subscriber& subscriber, double time, bool offered) const;
    void noteOffer(Subscriber& subscriber, double time) const;

    const double minFrameInterval_;
    const std::size_t queueCapacity_;
    const std::unique_ptr<CodecThreadPolicy::Lease> lease_;
    std::unique_ptr<AVCodecParameters, ParametersDeleter> parameters_;

    std::mutex lock_;
    ffmpeg::CodecContextPtr context_;        // guarded by lock_
    ffmpeg::BgraFrameConverter converter_;   // guarded by lock_
    ffmpeg::PacketPtr packet_;               // guarded by lock_
    std::optional<double> baseTime_;         // guarded by lock_
    std::optional<double> lastTime_;         // guarded by lock_
    std::int64_t encodedFrames_ = 0;         // guarded by lock_
    bool keyFrameRequested_ = false;         // guarded by lock_
    std::map<int, Subscriber> subscribers_;  // guarded by lock_
    int nextId_ = 0;                         // guarded by lock_
};

}  // namespace qm
