#pragma once

#include <string>

namespace qm {

// Why a recording could not start. `message` is the text shown in the operator's message log.
struct RecorderError {
    enum class Code {
        busy,                 // a recording is already running
        fileExists,           // something already lies at the target path; it is never replaced
        cannotCreateWriter,   // the file or the movie writer could not be created
        cannotAddVideoInput,  // the video encoder could not be opened
        startWritingFailed,   // the movie header could not be written
    };

    Code code;
    std::string message;

    static RecorderError busy() { return {Code::busy, "A recording is already running."}; }
    static RecorderError fileExists(const std::string& path) {
        return {Code::fileExists, "A file already exists at " + path + "."};
    }
    static RecorderError cannotCreateWriter(const std::string& reason) {
        return {Code::cannotCreateWriter, reason};
    }
    static RecorderError cannotAddVideoInput() {
        return {Code::cannotAddVideoInput, "Can't add video input."};
    }
    static RecorderError startWritingFailed(const std::string& reason) {
        return {Code::startWritingFailed, reason.empty() ? "startWriting failed." : reason};
    }
};

}  // namespace qm
