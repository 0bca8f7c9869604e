#pragma once

#include <QObject>
#include <optional>

#include "app/ports/DiskSpace.h"

namespace qm {

// The status strip's figures. Written on the main thread by the model's statistics tick; a
// figure that does not change announces nothing.
class StatusStats : public QObject {
    Q_OBJECT
  public:
    int diskFreePercent() const { return diskFreePercent_; }
    int fps() const { return fps_; }
    int recordingSeconds() const { return recordingSeconds_; }
    int liveSeconds() const { return liveSeconds_; }
    int liveStreamCount() const { return liveStreamCount_; }

    void setDiskFreePercent(int value) { assign(diskFreePercent_, value); }
    void setFps(int value) { assign(fps_, value); }
    void setRecordingSeconds(int value) { assign(recordingSeconds_, value); }
    void setLiveSeconds(int value) { assign(liveSeconds_, value); }
    void setLiveStreamCount(int value) { assign(liveStreamCount_, value); }

  signals:
    void changed();

  private:
    void assign(int& field, int value) {
        if (field == value) return;
        field = value;
        emit changed();
    }

    int diskFreePercent_ = 100;
    int fps_ = 0;
    int recordingSeconds_ = -1;
    int liveSeconds_ = -1;
    int liveStreamCount_ = 0;
};

// The figures' arithmetic.
namespace status_figures {
// Rounded to the nearest integer, halves away from zero.
int roundedFPS(double measured);
// Whole seconds recorded, paused time (a running pause included) left out.
int recordingSeconds(double now, double recordStart, double pausedTotal,
                     std::optional<double> pauseBegan);
// Whole seconds since the earliest live start; -1 when nothing is live.
int liveSeconds(std::optional<double> liveSince, double now);
// The free share in percent; nullopt when the volume gives no usable total.
std::optional<int> diskFreePercent(const std::optional<VolumeCapacity>& capacity);
}  // namespace status_figures

}  // namespace qm
