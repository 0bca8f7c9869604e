/*
 * Encodes one H.264 stream and shares it among several subscribers. Each subscriber offers its own
 * frames; the first offer of a picture is converted and encoded, and later offers of it are
 * recognised by their time. Every packet is cloned into each subscriber's queue, which take
 * empties. Pictures are matched by time so that a subscriber's drop count covers only those it
 * offered itself. `lock_` is held through conversion and encoding, so offering, taking and
 * unsubscribing wait for one another.
 */
#include "outputs/SharedVideoEncoder.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "platform/codec/EncoderOpening.h"

namespace qm {

namespace {

constexpr AVRational kMilliseconds{1, 1000};
// How far a subscriber may fall behind before its queue is dropped.
constexpr double kQueueSeconds = 1;

ffmpeg::ScaleMode scaleModeOf(StreamScaling scaling) {
    return scaling == StreamScaling::letterbox ? ffmpeg::ScaleMode::letterbox
                                               : ffmpeg::ScaleMode::trim;
}

}  // namespace

SharedVideoEncoder::Subscription::Subscription(std::shared_ptr<SharedVideoEncoder> encoder, int id)
    : encoder_(std::move(encoder)), id_(id) {}

// The subscription shares ownership of the encoder, so the encoder is still alive here even if
// this was its last user.
SharedVideoEncoder::Subscription::~Subscription() { encoder_->unsubscribe(id_); }

AVRational SharedVideoEncoder::Subscription::timeBase() const { return kMilliseconds; }

tl::expected<std::shared_ptr<SharedVideoEncoder>, std::string> SharedVideoEncoder::open(
    const StreamVideoSettings& video) {
    // Taken before opening because the thread count comes from it, then handed to the encoder
    // object to last as long as the encoding does.
    auto lease = std::make_unique<CodecThreadPolicy::Lease>();
    auto context = ffmpeg::openEncoder(
        "libx264",
        [&](AVCodecContext& c) {
            c.width = video.width;
            c.height = video.height;
            c.pix_fmt = AV_PIX_FMT_YUV420P;
            c.time_base = kMilliseconds;
            c.framerate = AVRational{static_cast<int>(video.fps), 1};
            c.bit_rate = video.bitrate;
            c.rc_max_rate = video.bitrate;
            // Equal minimum and maximum rates, with the CBR option below, hold the stream at a
            // constant rate; the buffer size equals one second of it.
            c.rc_min_rate = video.bitrate;
            c.rc_buffer_size = static_cast<int>(video.bitrate);
            c.gop_size = static_cast<int>(
                std::lround(video.keyFrameIntervalSeconds * static_cast<double>(video.fps)));
            // With scene-cut detection off as well, key frames come at a fixed distance, apart
            // from requested ones: 2 s at 30 frames per second gives one every 60 frames.
            c.keyint_min = c.gop_size;
            c.max_b_frames = 0;
            c.thread_count = lease->threads();
            c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        },
        {{"preset", "veryfast"},
         {"tune", "zerolatency"},
         {"profile", "high"},
         {"forced-idr", "1"},
         {"x264-params", "nal-hrd=cbr:scenecut=0"}});
    if (!context) return tl::unexpected(context.error());
    std::shared_ptr<SharedVideoEncoder> encoder(
        new SharedVideoEncoder(video, std::move(lease), std::move(*context)));
    if (!encoder->parameters_) return tl::unexpected(std::string("Out of memory"));
    return encoder;
}

// The 2 ms taken off the frame interval leave room for uneven timestamps: at 30 frames per second
// pictures must be about 31.3 ms apart, not 33.3. The queue then holds 30 packets, and never fewer
// than two at lower rates.
SharedVideoEncoder::SharedVideoEncoder(const StreamVideoSettings& settings,
                                       std::unique_ptr<CodecThreadPolicy::Lease> lease,
                                       ffmpeg::CodecContextPtr context)
    : minFrameInterval_(1.0 / static_cast<double>(settings.fps) - 0.002),
      queueCapacity_(static_cast<std::size_t>(std::max<std::int64_t>(
          2, std::llround(static_cast<double>(settings.fps) * kQueueSeconds)))),
      lease_(std::move(lease)),
      parameters_(avcodec_parameters_alloc()),
      context_(std::move(context)),
      converter_(settings.width, settings.height, AV_PIX_FMT_YUV420P,
                 scaleModeOf(settings.scaling)),
      packet_(av_packet_alloc()) {
    // A constructor cannot return an error, so null parameters tell open that it failed.
    if (parameters_ && avcodec_parameters_from_context(parameters_.get(), context_.get()) < 0) {
        parameters_.reset();
    }
}

SharedVideoEncoder::~SharedVideoEncoder() = default;

// shared_from_this needs an owning shared_ptr, which open provides. Before the first picture no
// request is needed, since an encoder starts with a key frame anyway.
std::unique_ptr<SharedVideoEncoder::Subscription> SharedVideoEncoder::subscribe() {
    int id = 0;
    {
        std::lock_guard guard(lock_);
        id = nextId_++;
        subscribers_.emplace(id, Subscriber{});
        // The next picture becomes a key frame, so the newcomer starts within a frame.
        if (encodedFrames_ > 0) keyFrameRequested_ = true;
    }
    return std::make_unique<Subscription>(shared_from_this(), id);
}

void SharedVideoEncoder::offer(int id, const Frame& frame) {
    if (!frame.pixelBuffer) return;
    std::lock_guard guard(lock_);
    const double time = frame.presentationTime;
    // Noted before the spacing check, because a picture already encoded for another subscriber
    // returns there and would otherwise never count as offered by this one.
    if (auto found = subscribers_.find(id); found != subscribers_.end()) {
        noteOffer(found->second, time);
    }
    // A second offer of the same picture has a difference of 0 and stops here. So does an earlier
    // time, which keeps encoder timestamps from running backwards.
    if (lastTime_ && time - *lastTime_ < minFrameInterval_) return;
    const PixelBuffer& picture = *frame.pixelBuffer;
    picture.waitUntilReady();
    auto converted = converter_.convert(picture.data(), picture.bytesPerRow(), picture.width(),
                                        picture.height());
    if (!converted) {
        qCWarning(lcOutputs) << "Cannot convert a stream frame:" << converted.error().c_str();
        return;
    }
    // Times are recorded only after a successful conversion, so another subscriber's offer of the
    // same picture can still be encoded.
    if (!baseTime_) baseTime_ = time;
    lastTime_ = time;
    AVFrame& picked = **converted;
    picked.pts = std::llround((time - *baseTime_) * 1000.0);
    if (keyFrameRequested_) {
        // The forced-idr option makes this a full restart point, where a decoder can begin without
        // earlier pictures.
        picked.pict_type = AV_PICTURE_TYPE_I;
        keyFrameRequested_ = false;
    }
    if (int rc = avcodec_send_frame(context_.get(), &picked); rc < 0) {
        qCWarning(lcOutputs) << "Stream encoder failed:" << ffmpeg::errorText(rc).c_str();
        return;
    }
    ++encodedFrames_;
    while (avcodec_receive_packet(context_.get(), packet_.get()) == 0) {
        // Crediting `id` relies on the zero-latency setup, in which a picture's packet comes out
        // during the call that sent it.
        deliver(*packet_, id);
        av_packet_unref(packet_.get());
    }
}

void SharedVideoEncoder::deliver(const AVPacket& packet, int offeredBy) {
    // Reverses the timestamp calculation in offer. Rounding to milliseconds can shift the time
    // slightly, so noteOffer compares within a frame interval and not for equality.
    const double time = *baseTime_ + static_cast<double>(packet.pts) / 1000.0;
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    for (auto& [id, subscriber] : subscribers_)
        handOver(subscriber, packet, time, key, id == offeredBy);
}

// When a full queue of 30 is cleared, the arriving packet is lost as well unless it is a key
// frame; queuing resumes at the next one.
void SharedVideoEncoder::handOver(Subscriber& subscriber, const AVPacket& packet, double time,
                                  bool key, bool offered) {
    if (subscriber.queue.size() >= queueCapacity_) {
        // Its packets depend on each other: a subscriber this far behind starts again from a key
        // frame rather than lose pictures in the middle of a group.
        for (const auto& queued : subscriber.queue)
            lose(subscriber, queued.packet.time, queued.offered);
        subscriber.queue.clear();
        subscriber.awaitingKeyFrame = true;
    }
    if (subscriber.awaitingKeyFrame && !key) {
        lose(subscriber, time, offered);
        return;
    }
    ffmpeg::PacketPtr copy(av_packet_clone(&packet));
    if (!copy) {
        lose(subscriber, time, offered);
        // Later packets build on the one lost here, so they are useless until a key frame.
        subscriber.awaitingKeyFrame = true;
        return;
    }
    subscriber.awaitingKeyFrame = false;
    subscriber.queue.push_back(Queued{Packet{std::move(copy), time}, offered});
}

void SharedVideoEncoder::lose(Subscriber& subscriber, double time, bool offered) const {
    if (offered) {
        ++subscriber.dropped;
        return;
    }
    // Counted if it is offered later; a stalled subscriber's own feed drops (and counts) the
    // pictures it never offers.
    if (subscriber.lostUnoffered.size() >= queueCapacity_) subscriber.lostUnoffered.pop_front();
    subscriber.lostUnoffered.push_back(time);
}

void SharedVideoEncoder::noteOffer(Subscriber& subscriber, double time) const {
    auto& lost = subscriber.lostUnoffered;
    // Older ones it will never offer; one within a frame interval is the picture offered now.
    while (!lost.empty() && lost.front() <= time - minFrameInterval_) lost.pop_front();
    // With an interval of 31.3 ms and losses at 10.000 and 10.033, an offer at 10.033 discards the
    // first above and counts the second as dropped.
    if (!lost.empty() && lost.front() < time + minFrameInterval_) {
        ++subscriber.dropped;
        lost.pop_front();
        return;
    }
    // The queue is in time order, so the search runs from the newest and stops at the first packet
    // too old to match. The mark makes a later overflow count this picture as dropped.
    for (auto queued = subscriber.queue.rbegin(); queued != subscriber.queue.rend(); ++queued) {
        if (queued->packet.time <= time - minFrameInterval_) break;
        if (queued->packet.time < time + minFrameInterval_) queued->offered = true;
    }
}

std::int64_t SharedVideoEncoder::take(int id, std::vector<Packet>& out) {
    out.clear();
    std::lock_guard guard(lock_);
    auto found = subscribers_.find(id);
    if (found == subscribers_.end()) return 0;
    auto& subscriber = found->second;
    for (auto& queued : subscriber.queue) out.push_back(std::move(queued.packet));
    subscriber.queue.clear();
    // Each drop is reported once: the count restarts at zero with every take.
    return std::exchange(subscriber.dropped, 0);
}

void SharedVideoEncoder::unsubscribe(int id) {
    std::lock_guard guard(lock_);
    // Ids only count upwards and are not reused, so a late offer or take with this one finds no
    // other subscriber's queue.
    subscribers_.erase(id);
}

}  // namespace qm
