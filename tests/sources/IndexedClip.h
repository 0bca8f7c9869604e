#pragma once

#include <filesystem>

#include "base/PixelBuffer.h"

namespace qm::test {

struct IndexedClipShape {
    int frames = 120;
    int frameRate = 30;
    int width = 320;
    int height = 180;
    int keyFrameInterval = 30;
};

// Writes an H.264 movie with the recorders' writer in which every frame shows its own index as
// eight flat bars (yellow for a set bit, blue for a clear one), which survive compression.
// False when the movie could not be written.
bool writeIndexedClip(const std::filesystem::path& path, IndexedClipShape shape = {});

// A container and encoder by their FFmpeg names, and the most B-frames between references.
struct IndexedMovieFormat {
    const char* muxer = "mp4";
    const char* encoder = "libx264";
    int bFrames = 0;
    const char* muxerOptions = "";  // "key=value:key=value"
    // The angle written into the stream's display matrix (none for 0); the MP4 muxer stores it
    // so that a player turns the pictures this far clockwise.
    int displayRotation = 0;
};

// The same pictures in any container FFmpeg writes, with key frames exactly every
// `keyFrameInterval` frames. False when the movie could not be written.
bool writeIndexedMovie(const std::filesystem::path& path, IndexedMovieFormat format,
                       IndexedClipShape shape = {});

// The index a picture of such a movie shows; -1 when it shows none.
int indexShownBy(const PixelBuffer& picture);

}  // namespace qm::test
