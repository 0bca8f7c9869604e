/*
 * Opens an FFmpeg encoder in a fixed order: look up, allocate, configure, open. A failure returns
 * a text and frees what was built.
 */
#include "platform/codec/EncoderOpening.h"

#include <vector>

extern "C" {
#include <libavutil/dict.h>
}

namespace qm::ffmpeg {

tl::expected<CodecContextPtr, std::string> openEncoder(
    std::string_view encoderName, const std::function<void(AVCodecContext&)>& configure,
    const std::vector<std::pair<std::string, std::string>>& options) {
    const std::string name(encoderName);
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) return tl::unexpected("The " + name + " encoder is not available");
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return tl::unexpected(std::string("Out of memory"));
    // Runs before avcodec_open2() because picture size, format and similar fields must be set by
    // then.
    configure(*context);

    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    const int rc = avcodec_open2(context.get(), codec, &dictionary);
    // avcodec_open2() leaves the options it did not find in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&dictionary);
    if (rc < 0) return tl::unexpected("Cannot open the " + name + " encoder: " + errorText(rc));
    return context;
}

}  // namespace qm::ffmpeg
