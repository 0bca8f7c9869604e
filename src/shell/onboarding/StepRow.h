#pragma once

#include <QAbstractButton>

#include "shell/onboarding/OnboardingStep.h"

namespace qm {

// One step in the guide's step list: its symbol and title, in the accent when current, in the
// text colour once passed and muted ahead; the current row sits on a faint teal plate.
class StepRow : public QAbstractButton {
    Q_OBJECT
  public:
    enum class State { passed, current, ahead };

    explicit StepRow(OnboardingStep step, QWidget* parent = nullptr);

    OnboardingStep step() const { return step_; }
    State state() const { return state_; }
    void setState(State state);
    QColor foreground() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    OnboardingStep step_;
    State state_ = State::ahead;
};

}  // namespace qm
