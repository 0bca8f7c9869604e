#pragma once

#include "shell/onboarding/OnboardingView.h"
#include "shell/settings/SettingsContext.h"

namespace qm {

class AppModel;
class MainQueue;

// The guide's pages over the studio's collaborators: each step's page shows and sets what the
// step is about.
OnboardingView::PageFactory studioOnboardingPages(AppModel& model, FolderPanel chooseFolder,
                                                  MainQueue& mainQueue);

}  // namespace qm
