#pragma once

namespace qm {

// What a custom transition asks of the live source behind one of its tracks.
class TransitionSource {
  public:
    virtual ~TransitionSource() = default;

    // Makes the source render for the transition: a stopped clip pump starts again, a stopped
    // 3D text timer restarts, an overlay page not yet loaded loads (on the main thread); a
    // replayable source then replays its entrance.
    virtual void wakeForTransition() = 0;
    // True for 3D text, whose pose the transition turns.
    virtual bool acceptsPose() const = 0;
    // Called on any thread; the source applies the pose on its own queue.
    virtual void setPose(double yawDeg, double pitchDeg, bool held) = 0;
};

}  // namespace qm
