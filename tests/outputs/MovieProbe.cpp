/*
 * Runs ffprobe in a shell and turns its JSON into plain structs and lists for the recorder tests.
 * Failures do not throw: if ffprobe prints nothing usable, probeMovie returns a movie with
 * readable false and packetTimes an empty list.
 */
#include "MovieProbe.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace qm::test {

namespace {

// Collects standard output until the end of the pipe. The exit status is dropped, so a failed
// command shows only as empty or partial output; pclose runs on return and waits for the command.
std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);
    return output;
}

// Wraps the path in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// ffprobe writes some numbers as JSON text, such as "48000", so both forms are read. A missing key
// or text like "N/A", on which stod throws, gives 0.
double number(const nlohmann::json& object, const char* key) {
    if (!object.contains(key)) return 0;
    const auto& value = object[key];
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace

// The pointer leads into streams, so it is valid only while this movie lives and the list is
// unchanged.
const ProbedStream* ProbedMovie::stream(const std::string& type) const {
    for (const auto& s : streams) {
        if (s.codecType == type) return &s;
    }
    return nullptr;
}

ProbedMovie probeMovie(const std::filesystem::path& file, bool countFrames) {
    const std::string output =
        run("ffprobe -v error -print_format json -show_format -show_streams " +
            std::string(countFrames ? "-count_frames " : "") + quoted(file) + " 2>/dev/null");
    ProbedMovie movie;
    auto json = nlohmann::json::parse(output, nullptr, false);
    if (json.is_discarded() || !json.contains("format")) return movie;
    movie.readable = true;
    movie.formatName = json["format"].value("format_name", "");
    movie.duration = number(json["format"], "duration");
    for (const auto& s : json.value("streams", nlohmann::json::array())) {
        ProbedStream stream;
        stream.codecType = s.value("codec_type", "");
        stream.codecName = s.value("codec_name", "");
        stream.width = s.value("width", 0);
        stream.height = s.value("height", 0);
        stream.sampleRate = static_cast<int>(number(s, "sample_rate"));
        stream.channels = s.value("channels", 0);
        stream.bitsPerSample = s.value("bits_per_sample", 0);
        stream.duration = number(s, "duration");
        stream.durationTs = s.value("duration_ts", 0LL);
        // ffprobe gives this key only with -count_frames; otherwise the count stays 0.
        stream.frameCount = static_cast<int>(number(s, "nb_read_frames"));
        movie.streams.push_back(stream);
    }
    return movie;
}

std::vector<double> packetTimes(const std::filesystem::path& file, const std::string& stream) {
    const std::string output =
        run("ffprobe -v error -print_format json -select_streams " + stream +
            " -show_entries packet=pts_time " + quoted(file) + " 2>/dev/null");
    std::vector<double> times;
    auto json = nlohmann::json::parse(output, nullptr, false);
    if (json.is_discarded()) return times;
    for (const auto& packet : json.value("packets", nlohmann::json::array())) {
        times.push_back(number(packet, "pts_time"));
    }
    // Packets come in decoding order, which differs from presentation order when there are
    // B-frames: 0, 0.1, 0.033 becomes 0, 0.033, 0.1.
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace qm::test
