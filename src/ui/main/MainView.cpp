/*
 * Lays out a toolbar above a split of two panes and keeps the left pane, the sidebar, bound to the
 * switcher being edited. The constructor places the mixer area alone, then
 * `rebuildSidebarIfNeeded` puts the sidebar in front of it and runs again on each settings change.
 * The first show makes the sheets and queues `runStartupTask`, which refreshes the devices and may
 * open the driver offer. The references in `context_` must outlive the view.
 */
#include "ui/main/MainView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "ui/editing/SidebarPanel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"
#include "ui/main/MainWindowSheets.h"
#include "ui/main/MixerArea.h"
#include "ui/main/StatusStrip.h"

namespace qm {

namespace {

// The button comes back without a parent, so the caller must place it in a layout to give it an
// owner. A tint colours the icon, and the text too when there is a label.
QToolButton* toolButton(const std::string& symbol, const QString& label, const QString& help,
                        std::optional<QColor> tint = std::nullopt) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol, tint));
    button->setToolTip(help);
    if (!label.isEmpty()) {
        button->setText(label);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (tint) {
            setTextColor(*button, *tint);
        }
    }
    return button;
}

SidebarPanel::Studio sidebarStudio(AppModel& model) {
    return {model.layouts(),
            model.settings(),
            model.layoutStore(),
            model.transitionStore(),
            model.engine(),
            model.verticalSwitcher(),
            {model.library(), model.devices(), model.watchers(), model.ndi(), model.fireStore(),
             model.cues(), model.captures(), [&model] { model.refreshDevices(); }}};
}

}  // namespace

MainView::MainView(const MainWindowContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      toolBar_(new QToolBar),
      splitter_(new QSplitter(Qt::Horizontal)),
      mixerArea_(new MixerArea(context_)) {
    toolBar_->setMovable(false);
    auto* trailing = new QWidget;
    auto* group = new QHBoxLayout(trailing);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(10);
    auto* studio =
        toolButton("photo.stack", "Studio",
                   "Media Studio — browse, prep, create and build everything in your library",
                   themeColor(ThemeColor::teal));
    connect(studio, &QToolButton::clicked, this, [this] { context_.openWindow("qm-studio"); });
    auto* presenter = toolButton(
        "pencil.and.outline", {},
        "Presenter tools — zoom + annotate the screen you're sharing (Ctrl+Alt+Super+P)");
    connect(presenter, &QToolButton::clicked, this,
            [this] { context_.model.presenting().togglePresenterBar(); });
    auto* mini = toolButton("pip.enter", {},
                            "Mini mode — floating always-on-top controls (Ctrl+Alt+Super+M)");
    connect(mini, &QToolButton::clicked, this,
            [this] { context_.model.presenting().toggleMiniMode(); });
    auto* settings = toolButton("gearshape", {}, "Settings (Ctrl+,)");
    connect(settings, &QToolButton::clicked, this, [this] { context_.openWindow("settings"); });
    AppModel& model = context_.model;
    group->addWidget(new StatusStrip({model.stats(), model.settings(), model.devices(), model.ndi(),
                                      model.watchers(), model.audioMixer()}));
    group->addWidget(studio);
    group->addWidget(presenter);
    group->addWidget(mini);
    group->addWidget(settings);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    toolBar_->addWidget(trailing);

    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(mixerArea_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolBar_);
    column->addWidget(splitter_, 1);
    connect(&context_.model.settings(), &StudioSettings::settingsChanged, this,
            &MainView::rebuildSidebarIfNeeded);
    // No signal has come yet, so the first sidebar is made by a direct call; `sidebar()`
    // dereferences it.
    rebuildSidebarIfNeeded();
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (sheets_) {
        return;
    }
    // Once per view, when it first comes on screen inside its window, so that its sheets are
    // modal to that window; mini mode hides and shows the window without running it again.
    AppModel& model = context_.model;
    // Stays empty without an onboarding factory: the sheets test for that and clear the request,
    // while a lambda wrapped round an empty factory would pass the test and throw when called.
    MainWindowSheets::ViewFactory makeGuide;
    if (context_.makeOnboardingView)
        makeGuide = [&model, make = context_.makeOnboardingView] { return make(model); };
    sheets_ = new MainWindowSheets({model.settings(), model.cues(), model.streamingController(),
                                    model.fireStore(), model.overlayStore()},
                                   *this, std::move(makeGuide), context_.makeCueEditor);
    // Runs once control is back in the event loop, so the device refresh does not hold up this
    // show event. By then the sheets have already cleared an onboarding request they cannot serve,
    // and `runStartupTask` reads that flag.
    QTimer::singleShot(0, this, &MainView::runStartupTask);
}

void MainView::runStartupTask() {
    AppModel& model = context_.model;
    model.refreshDevices();
    model.audioRouting().checkAudioDriversInstalled();
    if (!model.audioRouting().audioDriverInstalled() && !model.settings().showOnboarding()) {
        offerDriverInstall();
    }
}

// `open` returns at once, so the answer arrives through the button's signal: Install starts the
// installation, Later only closes the box. Closing deletes the box, and the `QPointer` in
// `installAlert_` then turns null by itself.
void MainView::offerDriverInstall() {
    auto* alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle("Install Quillmarrow audio devices?");
    alert->setText("Install Quillmarrow audio devices?");
    alert->setInformativeText(
        "Quillmarrow adds two virtual audio devices — “Quillmarrow Mic” (sends your show into "
        "Teams/Zoom/Meet) and “Quillmarrow Speaker” (pulls the call’s audio back into the "
        "mixer).");
    QPushButton* install = alert->addButton("Install", QMessageBox::AcceptRole);
    alert->addButton("Later", QMessageBox::RejectRole);
    connect(install, &QPushButton::clicked, this,
            [this] { context_.model.audioRouting().installAudioDrivers(); });
    installAlert_ = alert;
    alert->open();
}

void MainView::rebuildSidebarIfNeeded() {
    SwitcherEngine& switcher = context_.model.layouts().editingSwitcher();
    // Compared by address: a settings change that leaves the same switcher in editing keeps the
    // sidebar and its state.
    if (sidebarSwitcher_ == &switcher) {
        return;
    }
    // Read before the delete, which takes the old pane and its width out of the splitter. On the
    // first run only the mixer area is there, so the list has one entry.
    const QList<int> sizes = splitter_->sizes();
    delete sidebar_;
    sidebarSwitcher_ = &switcher;
    sidebar_ = new SidebarPanel(sidebarStudio(context_.model), context_.viewSettings, switcher,
                                context_.clipStills, context_.makeSceneList);
    sidebar_->setMinimumWidth(kSidebarMinWidth);
    sidebar_->setMaximumWidth(kSidebarMaxWidth);
    splitter_->insertWidget(0, sidebar_);
    // Index 1 is the mixer area only now that the sidebar sits at 0; it takes the width a growing
    // window adds.
    splitter_->setStretchFactor(1, 1);
    // A rebuild restores the two earlier widths; the first run uses the default. A splitter 1400
    // wide gives 260 and 1140, and one narrower than 1040 counts as 1040 and gives 260 and 780.
    const int total = std::max(splitter_->width(), kSidebarWidth * 4);
    splitter_->setSizes(sizes.size() == 2 ? sizes
                                          : QList<int>{kSidebarWidth, total - kSidebarWidth});
}

}  // namespace qm
