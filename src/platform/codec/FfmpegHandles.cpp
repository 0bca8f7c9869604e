/*
 * Wraps two FFmpeg lookups that share no state: error codes into readable text, and pixel formats
 * into whether they carry alpha.
 */
#include "platform/codec/FfmpegHandles.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace qm::ffmpeg {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool carriesAlpha(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return !descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

}  // namespace qm::ffmpeg
