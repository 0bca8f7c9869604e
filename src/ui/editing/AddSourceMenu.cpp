/*
 * Fills a menu from which sources, cues, templates, snapshots and devices are brought into the
 * show. The entries are rebuilt from the studio's current lists whenever the menu is about to
 * open. Choosing a device or generator creates a source through the library or the NDI controller
 * and adds a layer for it with the switcher; media files and IP cameras first open a sheet whose
 * callback does the same. Click handlers and sheet callbacks reach the library, switcher and
 * controllers by reference, so these have to outlive the menu and its sheets.
 */
#include "ui/editing/AddSourceMenu.h"

#include <QTimer>

#include "app/CueController.h"
#include "app/DeviceCatalog.h"
#include "app/NDIController.h"
#include "app/ProgramCaptures.h"
#include "app/SourceLibrary.h"
#include "app/Watchers.h"
#include "media/FireGraphicStore.h"
#include "scene/BaseSource.h"
#include "sources/ShapeConfig.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/RTSPAddSheet.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

// Rebuilding on aboutToShow keeps the entries current; the direct call gives the menu its entries
// before it is first shown.
AddSourceMenu::AddSourceMenu(Studio studio, SwitcherEngine& switcher, ClipStillCache& clipStills,
                             QWidget* parent)
    : QMenu(parent), studio_(std::move(studio)), switcher_(switcher), clipStills_(clipStills) {
    connect(this, &QMenu::aboutToShow, this, &AddSourceMenu::rebuild);
    rebuild();
}

void AddSourceMenu::rebuild() {
    clear();
    // A source already in the library is added as a layer by its id; no new source is made.
    addListMenu(
        *this, "From library", studio_.library.sources(), "Nothing in the library yet",
        [this](const auto& source) {
            return QString::fromStdString(studio_.library.displayNameForSource(source->id()));
        },
        [this](const auto& source) { switcher_.addSourceLayer(source->id(), true); });
    addCueTemplateAndSnapshotMenus();
    addSeparator();
    addDeviceMenus();
    addSeparator();
    // The picker kind, the file list and the library method belong together: the method is later
    // called with the file picked from that list.
    addAction(symbolIcon("photo"), "Image…", this, [this] {
        openMediaPicker(MediaPickerSheet::Kind::image, imagePickerFiles(studio_.library),
                        &SourceLibrary::addImageSource);
    });
    addAction(symbolIcon("film"), "Video clip…", this, [this] {
        openMediaPicker(MediaPickerSheet::Kind::clip, studio_.library.recordedMediaFiles(),
                        &SourceLibrary::addClipSource);
    });
    addAction(symbolIcon("video.badge.waveform"), "IP camera (RTSP)…", this,
              &AddSourceMenu::openRTSPSheet);
    addSeparator();
    addGeneratorEntries();
    addSeparator();
    // The menu is the timer's context object, so a pending scan is dropped if the menu is
    // destroyed first.
    addAction(symbolIcon("arrow.clockwise"), "Refresh devices", this, [this] {
        // The menu closes first; the scan runs from the event loop.
        QTimer::singleShot(0, this, studio_.refreshDevices);
    });
}

void AddSourceMenu::addCueTemplateAndSnapshotMenus() {
    CueController& cueControl = studio_.cues;
    QMenu* cues = addMenu("Cues");
    if (studio_.cueStore.graphics().empty()) {
        cues->addAction("No cues yet — prep media in the Media Studio")->setEnabled(false);
    }
    // The handler copies the cue's id instead of keeping the loop's reference, which could dangle
    // once the store changes.
    for (const FireGraphic& cue : studio_.cueStore.graphics()) {
        cues->addAction(symbolIcon(cueControl.fireGraphicIcon(cue)),
                        menuText(QString::fromStdString(cue.name)), this,
                        [&cueControl, id = cue.id] { cueControl.addFireGraphicToShow(id); });
    }
    // Lambdas that capture these local references refer to the library and switcher themselves, so
    // they stay valid after this method returns.
    SourceLibrary& library = studio_.library;
    SwitcherEngine& switcher = switcher_;
    QMenu* templates = addMenu("Template");
    for (const OverlayStarterInfo& info : overlayStarters()) {
        templates->addAction(info.title, this, [&library, &switcher, starter = info.starter] {
            addOverlayStarterLayer(library, switcher, starter);
        });
    }
    ProgramCaptures& captures = studio_.captures;
    QMenu* snapshot = addMenu("Snapshot");
    snapshot->addAction("Snapshot Program", this,
                        [&captures] { captures.snapshot(ProgramCaptures::Monitor::program); });
    snapshot->addAction("Snapshot Preview", this,
                        [&captures] { captures.snapshot(ProgramCaptures::Monitor::preview); });
}

// The entries differ in what they pass on: the two text kinds name a library method without an
// argument, the browser adds the default page, and a shape entry passes its own shape.
void AddSourceMenu::addGeneratorEntries() {
    SourceLibrary& library = studio_.library;
    SwitcherEngine& switcher = switcher_;
    addAction(symbolIcon("textformat"), "Text", this, [&library, &switcher] {
        addSourceAsLayerNoArgument(library, switcher, &SourceLibrary::addTextSource);
    });
    addAction(symbolIcon("cube"), "3D Text", this, [&library, &switcher] {
        addSourceAsLayerNoArgument(library, switcher, &SourceLibrary::addText3DSource);
    });
    addAction(symbolIcon("safari"), "Web browser", this, [&library, &switcher] {
        addSourceAsLayer(library, switcher, &SourceLibrary::addBrowserSource,
                         std::string(SourceLibrary::kDefaultBrowserPage));
    });
    QMenu* shapes = addMenu("Shape");
    // The raw value doubles as the icon's name. `shape = shape` copies the loop's value into the
    // handler, which runs long after the loop.
    for (const auto& [shape, rawValue] : kShapeTypes) {
        shapes->addAction(symbolIcon(rawValue), QString::fromStdString(shapeDisplayName(shape)),
                          this, [&library, &switcher, shape = shape] {
                              addSourceAsLayer(library, switcher, &SourceLibrary::addShapeSource,
                                               shape);
                          });
    }
}

// Sheets hang on the window around the menu's parent, not on the menu, which closes once an entry
// is chosen. Without a parent the result is null.
QWidget* AddSourceMenu::sheetParent() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

// open() returns without waiting for a choice, so the callback copies `addFile`: the parameter is
// gone when a file is picked. The sheet deletes itself on closing.
void AddSourceMenu::openMediaPicker(MediaPickerSheet::Kind kind,
                                    std::vector<std::filesystem::path> files, AddFile addFile) {
    SourceLibrary& library = studio_.library;
    SwitcherEngine& switcher = switcher_;
    auto* sheet = new MediaPickerSheet(
        kind, std::move(files),
        [&library, &switcher, addFile](const std::filesystem::path& file) {
            addSourceAsLayer(library, switcher, addFile, file);
        },
        clipStills_, sheetParent(), chooseFile_);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    mediaPicker_ = sheet;
    sheet->open();
}

// The address and name arrive when the sheet calls back; addRTSPSource then makes the source and
// addAsLayer takes its result to the switcher.
void AddSourceMenu::openRTSPSheet() {
    SourceLibrary& library = studio_.library;
    SwitcherEngine& switcher = switcher_;
    auto* sheet = new RTSPAddSheet(
        {}, {},
        [&library, &switcher](const QString& url, const QString& name) {
            addAsLayer(switcher, library.addRTSPSource(url.toStdString(), name.toStdString()));
        },
        sheetParent());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    rtspSheet_ = sheet;
    sheet->open();
}

void AddSourceMenu::addDeviceMenus() {
    SourceLibrary& library = studio_.library;
    const DeviceCatalog& devices = studio_.devices;
    NDIController& ndi = studio_.ndi;
    SwitcherEngine& switcher = switcher_;
    addListMenu(
        *this, "Video", devices.availableCameras(), "No cameras",
        [](const VideoDeviceInfo& device) { return QString::fromStdString(device.localizedName); },
        [&library, &switcher](const VideoDeviceInfo& device) {
            addSourceAsLayer(library, switcher, &SourceLibrary::addCameraSource, device);
        });
    const ScreenTargets& targets = devices.screenTargets();
    // An empty target list can have two reasons, so its text depends on the permission: "No
    // windows" when granted, otherwise the request to grant it.
    const bool permitted = devices.hasScreenRecordingPermission();
    const auto unlessPermitted = [permitted](const char* none) {
        return QString(permitted ? none : "Grant Screen Recording first");
    };
    const auto capture = [&library, &switcher](const ScreenCaptureTarget& target) {
        addScreenCaptureLayer(library, switcher, target);
    };
    addListMenu(
        *this, "Display", targets.displays, unlessPermitted("No displays"), displayMenuTitle,
        [capture](const CaptureDisplay& display) { capture(DisplayCaptureTarget{display}); });
    addListMenu(*this, "Window", targets.windows, unlessPermitted("No windows"), windowMenuTitle,
                [capture](const CaptureWindow& window) { capture(WindowCaptureTarget{window}); });
    // An application is captured together with a display, here the first listed, so with no
    // display the submenu is left out. The display is copied because the handler runs later, when
    // the list may have changed.
    if (!targets.displays.empty()) {
        const CaptureDisplay firstDisplay = targets.displays.front();
        addListMenu(
            *this, "Applications", targets.applications, unlessPermitted("No applications"),
            [](const CaptureApplication& app) {
                return QString::fromStdString(app.applicationName);
            },
            [capture, firstDisplay](const CaptureApplication& app) {
                capture(ApplicationCaptureTarget{app, firstDisplay});
            });
    }
    // The text for an empty list tells a missing NDI runtime apart from a network without sources.
    addListMenu(
        *this, "NDI sources", studio_.watchers.ndiSourceNames(),
        ndi.ndiAvailable() ? "No NDI sources found on the network" : "NDI runtime not installed",
        [](const std::string& name) { return QString::fromStdString(name); },
        [&ndi, &switcher](const std::string& name) {
            addAsLayer(switcher, ndi.addNDISource(name));
        });
}

}  // namespace qm
