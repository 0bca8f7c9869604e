/*
 * Collects FFmpeg's log lines for the work a thread is doing. The first capture installs one
 * process-wide callback; a scope then names the capture for its thread, and lines logged there are
 * filtered, stored in a bounded list and, if they are problems, written to the program's log at a
 * limited rate. A lock guards the list and the rate counters, so one thread may read while another
 * logs.
 */
#include "platform/codec/FfmpegLogCapture.h"

#include <cstdarg>
#include <string_view>

#include "base/Log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace qm::ffmpeg {

namespace {

// Set per thread, so lines from threads without a scope, FFmpeg's own workers included, take the
// default path.
thread_local FfmpegLogCapture* currentCapture = nullptr;

std::string trimmedLine(const char* text) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Network protocols (rtmp, tls, tcp) log through their URLContext.
bool fromProtocol(void* context) {
    if (!context) return false;
    // FFmpeg's logging contexts begin with a pointer to their AVClass, which this cast reads.
    const AVClass* type = *static_cast<const AVClass**>(context);
    return type && std::string_view(type->class_name) == "URLContext";
}

void logCallback(void* context, int level, const char* format, va_list args) {
    FfmpegLogCapture* capture = currentCapture;
    if (!capture) {
        // FFmpeg's own threshold is lowered for the captures; elsewhere it stays at "info".
        if (level <= AV_LOG_INFO) av_log_default_callback(context, level, format, args);
        return;
    }
    // Only what may describe a failure is kept: errors and warnings (the server's statuses) and
    // the protocols' progress ("Creating stream..."), never the codecs' chatter.
    if (level > AV_LOG_WARNING && !fromProtocol(context)) return;
    // Longer messages are cut to fit.
    char buffer[1024];
    int prefix = 0;  // the "[rtmp @ 0x…]" context means nothing to an operator
    av_log_format_line2(context, level, format, args, buffer, sizeof buffer, &prefix);
    captureLine(*capture, {trimmedLine(buffer), level <= AV_LOG_WARNING});
}

void installCallback() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_DEBUG);
        av_log_set_callback(logCallback);
    });
}

}  // namespace

void captureLine(FfmpegLogCapture& capture, FfmpegLogCapture::Line line) {
    capture.add(std::move(line));
}

FfmpegLogCapture::FfmpegLogCapture(Filter filter, std::size_t maxLines,
                                   std::chrono::milliseconds logInterval)
    : filter_(std::move(filter)), maxLines_(maxLines), logInterval_(logInterval) {
    installCallback();
}

// Remembers the outer capture, so scopes can nest; they must end in reverse order on the same
// thread.
FfmpegLogCapture::Scope::Scope(FfmpegLogCapture& capture) : previous_(currentCapture) {
    currentCapture = &capture;
}

FfmpegLogCapture::Scope::~Scope() { currentCapture = previous_; }

void FfmpegLogCapture::add(Line line) {
    if (line.text.empty()) return;
    // Runs before the lock is taken, so a slow filter does not block readers.
    if (filter_) line.text = filter_(line.text);
    std::lock_guard guard(lock_);
    if (line.problem) {
        const auto now = std::chrono::steady_clock::now();
        // With an interval of 1000 ms and a line logged at 0 ms, one at 200 ms is only counted and
        // one at 1100 ms is logged with "and 1 more"; both are still stored.
        if (logInterval_.count() == 0 || now - lastLogged_ >= logInterval_) {
            if (unlogged_ > 0) {
                qCInfo(lcPlatform) << "FFmpeg:" << line.text.c_str() << "(and" << unlogged_
                                   << "more lines since the last one)";
            } else {
                qCInfo(lcPlatform) << "FFmpeg:" << line.text.c_str();
            }
            lastLogged_ = now;
            unlogged_ = 0;
        } else {
            ++unlogged_;
        }
    }
    if (lines_.size() >= maxLines_) lines_.erase(lines_.begin());
    lines_.push_back(std::move(line));
}

std::string FfmpegLogCapture::text() const {
    std::lock_guard guard(lock_);
    std::string joined;
    for (const auto& line : lines_) {
        // Progress lines are left out here and can be read through lines() only.
        if (!line.problem) continue;
        if (!joined.empty()) joined += "; ";
        joined += line.text;
    }
    return joined;
}

std::vector<FfmpegLogCapture::Line> FfmpegLogCapture::lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

void FfmpegLogCapture::clear() {
    std::lock_guard guard(lock_);
    // The rate counters stay as they are, so clearing does not restart the log interval.
    lines_.clear();
}

}  // namespace qm::ffmpeg
