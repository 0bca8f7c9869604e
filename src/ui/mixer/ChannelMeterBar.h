#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "ui/mixer/MeterFill.h"
#include "ui/mixer/MeterMath.h"

namespace qm {

class AudioMixerEngine;
struct AudioMeters;

// A channel's horizontal meter with its peak marker and, in the right 56 points, the peak's
// readout. It follows the engine's meters and repaints only when its drawing would change.
class ChannelMeterBar : public QWidget {
    Q_OBJECT
  public:
    // Follows the engine's meter ticks.
    ChannelMeterBar(const AudioMixerEngine& engine, std::string id, QWidget* parent = nullptr);
    // Shows `meters` at each `refresh`.
    ChannelMeterBar(const AudioMeters& meters, std::string id, QWidget* parent = nullptr);

    void setDim(bool dim);
    const std::string& channelID() const { return id_; }

    // Repaints when what the meters now show differs from what was drawn.
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Look {
        int fillQuarters = 0;
        MeterZone zone = MeterZone::green;
        std::optional<int> markerQuarters;  // the marker's left edge
        bool clip = false;
        std::string text;
        bool dim = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    double barWidth() const;

    const AudioMeters& meters_;
    std::string id_;
    bool dim_ = false;
    Look drawn_;
    MeterFill fill_{"channelBar", Qt::Horizontal, 4.5};
};

}  // namespace qm
