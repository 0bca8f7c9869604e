#include "platform/codec/FfmpegLogCapture.h"

#include <cstdarg>

#include "base/Log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace qm::ffmpeg {

namespace {

thread_local FfmpegLogCapture* currentCapture = nullptr;

std::string trimmedLine(const char* text) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

void logCallback(void* context, int level, const char* format, va_list args) {
    FfmpegLogCapture* capture = currentCapture;
    if (!capture) {
        av_log_default_callback(context, level, format, args);
        return;
    }
    // Only what may describe a failure is kept: errors and warnings (the server's statuses).
    if (level > AV_LOG_WARNING) return;
    char buffer[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, buffer, sizeof buffer, &prefix);
    captureLine(*capture, trimmedLine(buffer));
}

void installCallback() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logCallback); });
}

}  // namespace

void captureLine(FfmpegLogCapture& capture, const std::string& line) { capture.add(line); }

FfmpegLogCapture::FfmpegLogCapture(Filter filter, std::size_t maxLines)
    : filter_(std::move(filter)), maxLines_(maxLines) {
    installCallback();
}

FfmpegLogCapture::Scope::Scope(FfmpegLogCapture& capture) : previous_(currentCapture) {
    currentCapture = &capture;
}

FfmpegLogCapture::Scope::~Scope() { currentCapture = previous_; }

void FfmpegLogCapture::add(const std::string& raw) {
    if (raw.empty()) return;
    const std::string line = filter_ ? filter_(raw) : raw;
    qCInfo(lcPlatform) << "FFmpeg:" << line.c_str();
    std::lock_guard guard(lock_);
    if (lines_.size() >= maxLines_) lines_.erase(lines_.begin());
    lines_.push_back(line);
}

std::string FfmpegLogCapture::text() const {
    std::lock_guard guard(lock_);
    std::string joined;
    for (const auto& line : lines_) {
        if (!joined.empty()) joined += "; ";
        joined += line;
    }
    return joined;
}

void FfmpegLogCapture::clear() {
    std::lock_guard guard(lock_);
    lines_.clear();
}

}  // namespace qm::ffmpeg
