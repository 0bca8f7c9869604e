#pragma once

#include <QObject>

#include "ui/main/StatusPageText.h"

namespace qm {

class AppModel;
class AudioRouting;
class DeviceCatalog;
class NDIController;
class RecordingController;
class SourceLibrary;
class StatusStats;
class StudioSettings;
class Watchers;

// What the status page's health rows show, and when that changes. Main thread only.
class StatusFactsSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual StatusFacts facts() const = 0;

  signals:
    void changed();
};

// The facts as the studio publishes them.
class ModelStatusFacts final : public StatusFactsSource {
    Q_OBJECT
  public:
    struct Studio {
        DeviceCatalog& devices;
        Watchers& watchers;
        RecordingController& recording;
        StatusStats& stats;
        NDIController& ndi;
        AudioRouting& audioRouting;
        StudioSettings& settings;
        SourceLibrary& library;
    };

    explicit ModelStatusFacts(Studio studio, QObject* parent = nullptr);
    StatusFacts facts() const override;

  private:
    Studio studio_;
};

// What the facts read of the whole studio.
ModelStatusFacts::Studio statusFactsStudio(AppModel& model);

}  // namespace qm
