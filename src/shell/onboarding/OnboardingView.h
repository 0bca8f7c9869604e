#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "shell/onboarding/OnboardingStep.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

class ObPrimaryButton;
class Settings;
class StepRow;
class StudioSettings;

// The first-run guide, a fixed 900×620 sheet in its own colours: the step list, the current
// step's page and Back, Skip setup and the primary button. Finishing or skipping it writes
// "Quillmarrow.onboardingDone" and clears the studio's request for it; so does its going, however
// it goes. A step change takes effect at once; only the page cross-fades.
class OnboardingView : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kSize{900, 620};
    static constexpr int kStepListWidth = 218;

    struct Options {
        double fadeSeconds = 0.18;  // 0 swaps pages without a fade
        // On a screen less than 620 high the guide gives up height so that its buttons stay on it.
        bool fitToScreen = true;
    };

    // Makes the page of a step; the guide deletes it when it moves to another step.
    using PageFactory = std::function<QWidget*(OnboardingStep step)>;

    OnboardingView(StudioSettings& studio, Settings& settings, PageFactory makePage,
                   Options options);
    OnboardingView(StudioSettings& studio, Settings& settings, PageFactory makePage)
        : OnboardingView(studio, settings, std::move(makePage), Options{}) {}
    ~OnboardingView() override;

    OnboardingStep step() const { return step_; }
    void goTo(OnboardingStep step);
    StepRow* stepRow(OnboardingStep step) const { return rows_[std::size_t(step)]; }
    QPushButton* backButton() const { return back_; }
    QPushButton* skipButton() const { return skip_; }
    ObPrimaryButton* primaryButton() const { return primary_; }
    // The current step's page.
    QWidget* page() const { return page_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeStepList();
    QWidget* makeNavigationBar();
    void showPage();
    void fadeOut(const QPixmap& old);
    void primaryPressed();
    void finish();
    void writeFlag();

    StudioSettings& studio_;
    Settings& settings_;
    PageFactory makePage_;
    Options options_;
    OnboardingStep step_ = OnboardingStep::welcome;
    std::array<StepRow*, 8> rows_{};
    QWidget* pageArea_ = nullptr;
    QVBoxLayout* pageColumn_ = nullptr;
    QWidget* page_ = nullptr;
    QPointer<QWidget> fade_;
    QPushButton* back_ = nullptr;
    QPushButton* skip_ = nullptr;
    ObPrimaryButton* primary_ = nullptr;
};

}  // namespace qm
