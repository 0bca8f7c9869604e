#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qm {

class AudioMixerEngine;
class DeviceCatalog;
class NDIController;
class StatusStats;
class StudioSettings;
class Watchers;

// The toolbar's one-line read-out: disk free, frame rate and the REC, LIVE, NDI and CAM pills,
// and a warning while the sound server does not answer, redrawn whenever the counters or the
// model change. NDI is a button that switches the NDI
// output; CAM one that switches the virtual camera once its module is in place.
class StatusStrip : public QWidget {
    Q_OBJECT
  public:
    struct Studio {
        StatusStats& stats;
        StudioSettings& settings;
        DeviceCatalog& devices;
        NDIController& ndi;
        Watchers& watchers;
        AudioMixerEngine& mixer;
    };

    explicit StatusStrip(Studio studio, QWidget* parent = nullptr);

    QLabel& diskText() const { return *diskText_; }
    QLabel& fpsText() const { return *fpsText_; }
    QToolButton& ndiButton() const { return *ndiButton_; }
    QToolButton& cameraButton() const { return *cameraButton_; }
    QLabel& soundServerWarning() const { return *soundServer_; }

  private:
    void refresh();

    Studio studio_;
    QLabel* diskSymbol_;
    QLabel* diskText_;
    QLabel* fpsSymbol_;
    QLabel* fpsText_;
    QLabel* recording_;
    QLabel* live_;
    QToolButton* ndiButton_;
    QLabel* ndi_;
    QToolButton* cameraButton_;
    QLabel* camera_;
    QLabel* soundServer_;
};

}  // namespace qm
