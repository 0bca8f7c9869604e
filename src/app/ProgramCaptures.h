#pragma once

#include <QByteArray>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "base/Lifetime.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"

namespace qm {

class BaseSource;
class CompositorEngine;
class MainQueue;
class ReplayBuffer;
class SequencePool;
class SourcesStore;
class WallClock;

// What the show keeps of its own output: snapshots (a still of the show) and screenshots (a PNG
// only) of the last rendered frame, the Program picture as PNG, and the rolling replay saved as a
// clip.
//
// Main thread only. Frames are copied and written on the still queue; their completions come back
// on the main queue and do nothing once the captures are gone.
class ProgramCaptures {
  public:
    struct Engines {
        CompositorEngine& compositor;
        ReplayBuffer& replay;
        SourcesStore& sourcesStore;
    };
    // What a capture needs of the rest of the studio.
    struct Studio {
        const std::vector<std::shared_ptr<BaseSource>>& sources;
        std::function<void(std::shared_ptr<BaseSource>)> registerSource;
        std::function<std::string(const std::filesystem::path&)> addClipSource;
        std::function<bool()> replayEnabled;
        std::function<std::filesystem::path()> recordingsFolder;
        std::function<void(const std::string&)> log;
    };
    struct Ports {
        MainQueue& mainQueue;
        const WallClock& wallClock;
        SequencePool& idleQueues;
    };

    ProgramCaptures(Engines engines, Studio studio, Ports ports);
    ProgramCaptures(const ProgramCaptures&) = delete;
    ProgramCaptures& operator=(const ProgramCaptures&) = delete;

    enum class Monitor { program, preview };
    void snapshot(Monitor monitor);
    void screenshot();
    // The latest Program picture as PNG, encoded off the main thread; none before the first frame.
    void programFramePNG(std::function<void(std::optional<QByteArray>)> done);
    void saveReplay();

  private:
    // Hands `use` a plain copy of a rendered frame (null when none can be made): at once when
    // its picture is already in CPU memory, else from the main queue once the still queue has
    // waited for the GPU and copied it, so the interface never waits.
    void copyRenderedFrame(PixelBufferRef rendered,
                           std::function<void(ProgramCaptures&, PixelBufferRef copy)> use);
    void addSnapshot(PixelBufferRef copy);
    // Writes `picture` as PNG on the still queue; `done` runs on the main queue (a file that
    // could not be written is removed first).
    void writeStillInBackground(
        PixelBufferRef picture, std::filesystem::path file,
        std::function<void(ProgramCaptures&, tl::expected<void, std::string>)> done);
    void replaySaveFinished(const std::optional<std::filesystem::path>& file);

    Engines engines_;
    Studio studio_;
    Ports ports_;
    Lifetime lifetime_;
    // Last: drained before the rest goes; its work holds only what it captured and the token.
    SerialQueue stillWriteQueue_;
};

}  // namespace qm
