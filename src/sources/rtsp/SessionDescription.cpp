/*
 * Reads the video section of a session description line by line and builds the URL for SETUP from
 * its control value. `parse` tracks which media section it is in and hands format lines to
 * `readParameterSets`, which decodes the H.264 sets from base64. Lines it does not know are
 * skipped, and a missing or unreadable value leaves its field as it was.
 */
#include "sources/rtsp/SessionDescription.h"

#include <QByteArray>
#include <cctype>

namespace qm {
namespace {

constexpr std::string_view kParameterSetsKey = "sprop-parameter-sets=";

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// The pieces of `text` between `separator`s, empty ones skipped.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    // A separator at the end moves `at` to `text.size()`, where the last piece is empty and
    // skipped; "a,,b," gives "a" and "b".
    while (at <= text.size()) {
        auto end = text.find(separator, at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) pieces.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

void readParameterSets(std::string_view line, SessionDescription& description) {
    const auto key = line.find(kParameterSetsKey);
    if (key == std::string_view::npos) return;
    // Other format parameters may follow after a semicolon: "Z0I=,aM4=;packetization-mode=1" is
    // cut to "Z0I=,aM4=", whose first piece is the SPS and second the PPS.
    const auto untilSemicolon = nonEmptyPieces(line.substr(key + kParameterSetsKey.size()), ';');
    if (untilSemicolon.empty()) return;
    const auto sets = nonEmptyPieces(untilSemicolon.front(), ',');
    if (sets.size() > 0) {
        if (auto sps = decodeBase64(sets[0])) description.sps = std::move(sps);
    }
    if (sets.size() > 1) {
        if (auto pps = decodeBase64(sets[1])) description.pps = std::move(pps);
    }
}

// Only `text` is lower-cased, so `prefix` must be given in lower case.
bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    // Unpadded text, such as 6 characters, is turned away here by its length; the flags below make
    // Qt report characters outside the alphabet instead of skipping them.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(text.data(), qsizetype(text.size())),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::vector<std::uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

SessionDescription SessionDescription::parse(std::string_view body) {
    SessionDescription description;
    bool inVideo = false;
    for (const auto rawLine : nonEmptyPieces(body, '\n')) {
        const auto line = trimmed(rawLine);
        if (line.starts_with("m=")) {
            // Any other media line ends the video section, so an audio track's control value is
            // not taken. Attributes before the first media line are ignored too.
            inVideo = line.starts_with("m=video");
        } else if (inVideo && line.starts_with("a=control:")) {
            description.control = std::string(line.substr(10));
        } else if (inVideo && line.starts_with("a=fmtp:")) {
            readParameterSets(line, description);
        }
    }
    return description;
}

std::string setupURL(const std::string& baseURL, const std::string& control) {
    if (control.empty() || control == "*") return baseURL;
    if (startsWithCaseless(control, "rtsp://")) return control;
    if (baseURL.ends_with('/')) return baseURL + control;
    return baseURL + "/" + control;
}

}  // namespace qm
