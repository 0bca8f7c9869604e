/*
 * Turns the bytes appended from one connection into messages, one per call of `next`. The first
 * unread byte picks the path: a dollar sign leads to a length-prefixed frame, anything else to a
 * text head with an optional body. Both paths look through `pending`, copy out what they need and
 * only then call `consume`, so an incomplete message stays in the buffer and is parsed again after
 * the next `append`. A breach of a bound sets `broken_`, which stops reading and appending until
 * `reset`.
 */
#include "sources/rtsp/RTSPMessageReader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "sources/rtsp/Utf8.h"

namespace qm {
namespace {

constexpr std::uint8_t kDollar = 0x24;
constexpr std::string_view kBlankLine = "\r\n\r\n";

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return lower;
}

struct Decimal {
    bool negative = false;
    std::uint64_t magnitude = 0;  // saturates instead of overflowing
    bool saturated = false;
};

// A decimal integer: an optional "+" or "-", then digits, nothing else.
std::optional<Decimal> parseDecimal(std::string_view text) {
    Decimal value;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        value.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = std::uint64_t(c - '0');
        // Tests for overflow before multiplying: after 1844674407370955161 a digit 5 still fits
        // and gives UINT64_MAX, while a 6 saturates. The loop goes on after that, so a later
        // non-digit still makes the text unreadable.
        if (value.magnitude > (UINT64_MAX - digit) / 10) {
            value.saturated = true;
            value.magnitude = UINT64_MAX;
        } else if (!value.saturated) {
            value.magnitude = value.magnitude * 10 + digit;
        }
    }
    return value;
}

// Takes the second space-separated word, so "RTSP/1.0 200 OK" gives 200, while "OPTIONS *
// RTSP/1.0" gives 0 because "*" is no number.
std::int64_t statusOf(std::string_view firstLine) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < firstLine.size() && pieces.size() < 2) {
        const auto begin = firstLine.find_first_not_of(' ', at);
        if (begin == std::string_view::npos) break;
        auto end = firstLine.find(' ', begin);
        if (end == std::string_view::npos) end = firstLine.size();
        pieces.push_back(firstLine.substr(begin, end - begin));
        at = end;
    }
    if (pieces.size() < 2) return 0;
    const auto status = parseDecimal(pieces[1]);
    if (!status || status->saturated || status->magnitude > std::uint64_t(INT64_MAX)) return 0;
    return status->negative ? -std::int64_t(status->magnitude) : std::int64_t(status->magnitude);
}

}  // namespace

void RTSPMessageReader::append(std::span<const std::uint8_t> bytes) {
    if (broken_) return;
    // Consumed bytes are erased only once they fill at least half of the buffer. With 600 of 1000
    // bytes read, 400 are moved, so a move never costs more than was consumed. Spans from
    // `pending` do not survive this.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void RTSPMessageReader::reset() {
    buffer_.clear();
    start_ = 0;
    broken_ = false;
}

std::span<const std::uint8_t> RTSPMessageReader::pending() const {
    return std::span<const std::uint8_t>(buffer_).subspan(start_);
}

void RTSPMessageReader::consume(std::size_t count) {
    start_ += count;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
}

RTSPMessageReader::Message RTSPMessageReader::next() {
    for (;;) {
        if (broken_) return Broken{};
        if (pending().empty()) return NeedMore{};
        if (pending()[0] != kDollar) {
            if (auto message = nextText()) return std::move(*message);
            continue;  // skipped bytes; read on
        }
        return nextFrame();
    }
}

RTSPMessageReader::Message RTSPMessageReader::nextFrame() {
    const auto bytes = pending();
    if (bytes.size() < 4) return NeedMore{};
    // The length is big-endian and leaves out the 4 header bytes: 0x01 0x02 means 258 payload
    // bytes, 262 in all.
    const std::size_t length = std::size_t(bytes[2]) << 8 | bytes[3];
    if (bytes.size() < 4 + length) return NeedMore{};
    RTSPInterleavedFrame frame;
    frame.channel = bytes[1];
    frame.payload.assign(bytes.begin() + 4, bytes.begin() + 4 + std::ptrdiff_t(length));
    consume(4 + length);
    return frame;
}

std::optional<RTSPMessageReader::Message> RTSPMessageReader::nextText() {
    const auto bytes = pending();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto headEnd = text.find(kBlankLine);
    if (headEnd == std::string_view::npos) {
        const auto dollar = text.find(char(kDollar));
        // A short text with a dollar sign may be a head still arriving, so it is kept. Past the
        // limit the bytes before the sign are dropped. The sign cannot be at 0, where `next` would
        // have chosen the frame path, so each skip makes progress.
        if (dollar != std::string_view::npos && text.size() > kResyncBytes) {
            consume(dollar);
            return std::nullopt;
        }
        if (dollar == std::string_view::npos && text.size() > kMaxHeadBytes) {
            broken_ = true;
            return Broken{};
        }
        return NeedMore{};
    }
    const std::string_view head = text.substr(0, headEnd);
    if (!isValidUtf8(head)) {
        consume(headEnd + kBlankLine.size());
        return std::nullopt;
    }

    RTSPResponse response;
    std::string_view firstLine;
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart <= head.size()) {
        auto lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = head.size();
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        if (first) {
            firstLine = line;
            first = false;
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            response.headers[lowerCased(line.substr(0, colon))] =
                std::string(trimSpacesAndTabs(line.substr(colon + 1)));
        }
        lineStart = lineEnd + 2;
    }

    std::size_t contentLength = 0;
    if (const auto* value = response.header("content-length")) {
        // A value that is not a decimal integer counts as no body, and "-0" passes as 0. A
        // saturated value is past the bound too, so the sum below cannot overflow.
        if (const auto parsed = parseDecimal(*value)) {
            if ((parsed->negative && parsed->magnitude > 0) || parsed->magnitude > kMaxBodyBytes) {
                broken_ = true;
                return Broken{};
            }
            contentLength = std::size_t(parsed->magnitude);
        }
    }
    const std::size_t total = headEnd + kBlankLine.size() + contentLength;
    if (bytes.size() < total) return NeedMore{};
    const auto body = bytes.subspan(headEnd + kBlankLine.size(), contentLength);
    response.body.assign(body.begin(), body.end());
    // `firstLine` and `body` are views into `buffer_`, so both are read before `consume`, which
    // may clear it.
    response.status = statusOf(firstLine);
    consume(total);
    return response;
}

}  // namespace qm
