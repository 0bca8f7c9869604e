#pragma once

namespace qm {

// What the engine leaves out while its ticks overrun the frame interval, lowest priority first:
// the scene thumbnails, then the canvases only monitors take, drawn at 30 and then 15 frames a
// second. The program and the canvases outputs take are never shed. One overrunning tick sheds
// one step more; a second of ticks well inside the interval takes one step back.
//
// Threads: the render thread only.
class FrameBudget {
  public:
    static constexpr double kInterval = 1.0 / 60;
    // Ticks in a row under this share of the interval before a step back.
    static constexpr double kCalmShare = 0.8;
    static constexpr int kCalmTicksToRecover = 60;
    static constexpr int kMaxLevel = 3;

    // The cost of the tick just ended, in seconds.
    void record(double seconds);

    int level() const { return level_; }
    bool drawsThumbnails() const { return level_ == 0; }
    // Whether the tick numbered `tick` draws the monitor-only canvases.
    bool drawsMonitorsOn(int tick) const;

  private:
    int level_ = 0;
    int calmTicks_ = 0;
};

}  // namespace qm
