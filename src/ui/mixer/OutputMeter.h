#pragma once

#include <optional>
#include <string>

#include "audio/AudioMixerEngine.h"
#include "ui/mixer/LevelBar.h"
#include "ui/mixer/MeterLevels.h"
#include "ui/mixer/VMeter.h"

namespace qm {

// The meter of the program (built without an id) or of one monitor output, drawn as a bar or a
// column. A muted output shows an empty red-tinted track whatever the signal.
template <class Drawing>
class OutputMeter : public Drawing {
  public:
    // Follows the engine's meter ticks.
    explicit OutputMeter(const AudioMixerEngine& engine,
                         std::optional<std::string> monitorID = std::nullopt,
                         QWidget* parent = nullptr)
        : OutputMeter(engine.meters(), std::move(monitorID), parent) {
        QObject::connect(&engine, &AudioMixerEngine::metersChanged, this, [this] { refresh(); });
    }
    // Shows `meters` at each `refresh`.
    OutputMeter(const AudioMeters& meters, std::optional<std::string> monitorID,
                QWidget* parent = nullptr)
        : Drawing(parent), meters_(meters), monitorID_(std::move(monitorID)) {
        refresh();
    }

    void setMuted(bool muted) {
        muted_ = muted;
        refresh();
    }
    bool muted() const { return muted_; }

    void refresh() {
        this->setForceRed(muted_);
        this->setLevel(outputLevel(meters_, monitorID_, muted_));
    }

  private:
    const AudioMeters& meters_;
    std::optional<std::string> monitorID_;
    bool muted_ = false;
};

using ProgramMeter = OutputMeter<LevelBar>;
using MonitorMeter = OutputMeter<LevelBar>;
using ProgramMeterColumn = OutputMeter<VMeter>;
using MonitorMeterColumn = OutputMeter<VMeter>;

}  // namespace qm
