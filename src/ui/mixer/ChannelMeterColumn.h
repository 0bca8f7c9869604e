#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "ui/mixer/MeterFill.h"
#include "ui/mixer/MeterMath.h"

namespace qm {

class AudioMixerEngine;
struct AudioMeters;

// A channel's vertical meter with its peak marker, no readout; the caller gives its size. It
// follows the engine's meters and repaints only when its drawing would change.
class ChannelMeterColumn : public QWidget {
    Q_OBJECT
  public:
    // Follows the engine's meter ticks.
    ChannelMeterColumn(const AudioMixerEngine& engine, std::string id, QWidget* parent = nullptr);
    // Shows `meters` at each `refresh`.
    ChannelMeterColumn(const AudioMeters& meters, std::string id, QWidget* parent = nullptr);

    void setDim(bool dim);

    // Repaints when what the meters now show differs from what was drawn.
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Look {
        int fillQuarters = 0;
        MeterZone zone = MeterZone::green;
        std::optional<int> markerQuarters;  // the marker's top edge
        bool clip = false;
        bool dim = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    const AudioMeters& meters_;
    std::string id_;
    bool dim_ = false;
    Look drawn_;
    MeterFill fill_{"channelColumn", Qt::Vertical, 3};
};

}  // namespace qm
