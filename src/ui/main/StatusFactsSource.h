#pragma once

#include <QObject>

#include "ui/main/StatusPageText.h"

namespace qm {

class AppModel;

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
    explicit ModelStatusFacts(AppModel& model, QObject* parent = nullptr);
    StatusFacts facts() const override;

  private:
    AppModel& model_;
};

}  // namespace qm
