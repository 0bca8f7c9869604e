/*
 * Turns a step into a newly built page, wired to the parts of the application model that page
 * works on. The returned factory holds references to the model and the main queue and its own copy
 * of the folder chooser, so nothing is built until it is called, and each call builds a fresh
 * page.
 */
#include "shell/onboarding/StudioOnboardingPages.h"

#include "app/AppModel.h"
#include "shell/onboarding/AIPage.h"
#include "shell/onboarding/AudioPage.h"
#include "shell/onboarding/CameraPage.h"
#include "shell/onboarding/CanvasPage.h"
#include "shell/onboarding/RecordingPage.h"
#include "shell/onboarding/SourcePage.h"
#include "shell/onboarding/TourPage.h"
#include "shell/onboarding/WelcomePage.h"

namespace qm {

OnboardingView::PageFactory studioOnboardingPages(AppModel& model, FolderPanel chooseFolder,
                                                  MainQueue& mainQueue) {
    // The model and the queue are captured by reference and have to outlive the factory, and the
    // model also the camera and source pages, whose callbacks refer to it.
    return [&model, chooseFolder = std::move(chooseFolder),
            &mainQueue](OnboardingStep step) -> QWidget* {
        switch (step) {
            case OnboardingStep::welcome:
                return new WelcomePage;
            case OnboardingStep::tour:
                return new TourPage;
            case OnboardingStep::canvas:
                return new CanvasPage(model.settings(), model.recording());
            case OnboardingStep::recording:
                // The chooser is handed on without being moved out of the factory, so asking for
                // this step again still works.
                return new RecordingPage(model.settings(), model.recording(), chooseFolder);
            case OnboardingStep::camera:
                return new CameraPage(
                    model.devices(), model.extensionManager(),
                    [&model](const std::string& line) { model.messageLog().append(line); });
            case OnboardingStep::audio:
                return new AudioPage(model.audioRouting());
            case OnboardingStep::ai:
                return new AIPage(model.ai(), mainQueue);
            case OnboardingStep::source:
                return new SourcePage(model.library(), model.switcher(), model.devices(), mainQueue,
                                      [&model] { model.refreshDevices(); });
        }
        // A step value outside the cases still yields a widget, so the caller gets an empty page
        // and not a null pointer. Like the others it has no parent, so the caller has to give it
        // one or delete it.
        return new QWidget;
    };
}

}  // namespace qm
