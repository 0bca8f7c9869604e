/*
 * Releases a muxer context, closing its file first because freeing the context leaves that open.
 */
#include "platform/codec/OutputContext.h"

namespace qm::ffmpeg {

void OutputContextDeleter::operator()(AVFormatContext* context) const {
    if (!context) return;
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
    avformat_free_context(context);
}

}  // namespace qm::ffmpeg
