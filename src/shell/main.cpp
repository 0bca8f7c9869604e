/*
 * Starts the program: process environment first, then the Qt application with its look, then
 * clocks, settings and platform back ends, and last the studio object built from them, after which
 * the event loop runs. The parts are locals of main, so their order of declaration is also a
 * lifetime rule: they are destroyed in reverse, and studio goes before the things it was built
 * from. A new part that studio uses belongs above it.
 */
#include <unistd.h>

#include <QApplication>

#include "app/AppEnvironment.h"
#include "app/AppModel.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/ProcessSignals.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/capture/V4l2CaptureBackend.h"
#include "platform/capture/X11PointerMonitor.h"
#include "platform/capture/X11ScreenCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/hotkeys/X11KeyGrabber.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/SecretServiceLegacyStore.h"
#include "platform/power/LogindSleepWakeMonitor.h"
#include "platform/virtualcam/V4l2VirtualCameraBackend.h"
#include "shell/AlertBox.h"
#include "shell/FileManagerReveal.h"
#include "shell/FileOpenPanel.h"
#include "shell/FolderPanel.h"
#include "shell/QuillmarrowApp.h"
#include "shell/ViewSlots.h"
#include "shell/onboarding/OnboardingView.h"
#include "shell/onboarding/StudioOnboardingPages.h"
#include "sources/NDIManager.h"
#include "ui/inspector/LayoutsGridView.h"
#include "ui/kit/ApplicationIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

int main(int argc, char** argv) {
    qm::ignoreFileSizeSignal();
    // The chat pages' web engine: its sandbox cannot run as root, the page host's rule too.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Beside the studio's own EGL context, GLX on Mesa makes no context and the Chat window's
    // pages would draw nothing; the windows' GL goes through EGL as well.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    // Qt reads this attribute when the application object is built, so it has to be set before the
    // next line. The environment variables above are set early for the same reason: the platform
    // plugin is loaded during that construction.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillmarrow");
    QApplication::setOrganizationDomain("fenwright.com");
    qm::applyDarkTheme(app);
    qm::applyApplicationFont(app);
    // A pixmap needs a live application object, so the icon cannot be made any earlier than this.
    QApplication::setWindowIcon(QIcon(qm::applicationIconPixmap(256)));

    // One clock and one main queue are made here and handed to the parts below, so those parts
    // share the same time source and the same queue.
    qm::SteadyHostClock hostClock;
    qm::QtMainQueue mainQueue;
    qm::SystemWallClock wallClock;
    qm::Settings settings(mainQueue, hostClock);
    // Without a sound server the studio starts all the same and connects when one answers.
    auto audio = qm::PulseAudioSystem::open({}, hostClock);
    qm::V4l2CaptureBackend cameras;
    qm::X11ScreenCaptureBackend screens;
    qm::SecretServiceKeychain keychain;
    qm::X11KeyGrabber keyGrabber;
    // Starts from a full set of placeholders and replaces two of them; a slot not assigned below
    // keeps its placeholder.
    qm::ViewSlots viewSlots = qm::placeholderSlots();
    // Both slot functions capture main's locals by reference and build a new view on each call.
    // They may run long after this point, which works because main does not return until the event
    // loop has ended.
    viewSlots.layoutsGridView = [&](const qm::SceneListConfig& config) -> qm::SceneListView* {
        return new qm::LayoutsGridView(config, mainQueue, hostClock);
    };
    viewSlots.onboardingView = [&](qm::AppModel& model) -> QWidget* {
        return new qm::OnboardingView(
            model.settings(), settings,
            qm::studioOnboardingPages(model, qm::runFolderPanel, mainQueue));
    };
    qm::AppPorts ports;
    // Has to be assigned before the next port, whose client is built from this pointer; in the
    // other order the client would receive an empty one. Both ports then work on the same back
    // end.
    ports.virtualCameraBackend = std::make_shared<qm::V4l2VirtualCameraBackend>();
    ports.virtualCamera =
        std::make_shared<qm::VirtualCameraSinkClient>(ports.virtualCameraBackend, hostClock);
    // A plain pointer to the shared instance, so this port does not own what it points to, unlike
    // the ones made with make_shared.
    ports.ndi = &qm::NDIManager::shared();
    ports.sleepWake = std::make_shared<qm::LogindSleepWakeMonitor>();
    ports.revealInFileManager = qm::revealInFileManager;
    ports.legacySecrets = std::make_shared<qm::SecretServiceLegacyStore>();
    ports.openPanel = qm::runOpenPanel;
    ports.showAlert = qm::runAlert;
    ports.pointer = std::make_shared<qm::X11PointerMonitor>("", mainQueue, hostClock);

    // The environment's members are filled by position, so an entry added, dropped or moved here
    // must match the order in which AppEnvironment declares them.
    qm::QuillmarrowApp studio(
        qm::AppEnvironment{hostClock,
                           mainQueue,
                           wallClock,
                           settings,
                           qm::GpuContext::shared(),
                           std::make_unique<qm::ThreadFrameClock>(
                               hostClock, qm::ThreadFrameClock::primaryScreenRate()),
                           *audio,
                           std::make_unique<qm::SteadyMixClock>(),
                           {},
                           cameras,
                           screens,
                           keychain,
                           keyGrabber,
                           // Destinations at equal settings share one encoder.
                           [encoders = std::make_shared<qm::StreamEncoderPool>()] {
                               // The pool is created once, together with this function, and not on
                               // each call. Each transport made here is therefore given the same
                               // pool, which is what allows encoders to be shared; a pool made
                               // inside the body would leave each transport with its own.
                               return std::make_unique<qm::FfmpegStreamTransport>(
                                   qm::FfmpegStreamTransport::Options{}, encoders);
                           },
                           ports},
        viewSlots);

    // Blocks until the application quits and passes on its exit code. The locals above are
    // destroyed only after this returns.
    return QApplication::exec();
}
