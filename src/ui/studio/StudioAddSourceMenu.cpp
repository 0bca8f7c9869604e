/*
 * Fills a menu whose entries act on the studio and its source library when picked. rebuild()
 * empties it and adds the sections in a fixed order: devices and screens, pickers, generators,
 * then AI and transitions. Entries that make a source at once pass its id to assetAdded(), while
 * the others hand a request to the studio. The handlers hold references to the studio and its
 * model, so both must outlive the menu.
 */
#include "ui/studio/StudioAddSourceMenu.h"

#include "app/AppModel.h"
#include "app/DeviceCatalog.h"
#include "app/MediaStudioModel.h"
#include "app/Watchers.h"
#include "sources/ShapeConfig.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

// The two change signals refresh the menu even while it is open, and aboutToShow does so just
// before it opens, which also picks up changes that neither signal reports. The last call fills it
// before any of them fires.
StudioAddSourceMenu::StudioAddSourceMenu(MediaStudioModel& studio, QWidget* parent)
    : QMenu(parent), studio_(studio) {
    AppModel& model = studio_.model();
    connect(this, &QMenu::aboutToShow, this, &StudioAddSourceMenu::rebuild);
    connect(&model.devices(), &DeviceCatalog::devicesChanged, this, &StudioAddSourceMenu::rebuild);
    connect(&model.watchers(), &Watchers::ndiSourceNamesChanged, this,
            &StudioAddSourceMenu::rebuild);
    rebuild();
}

void StudioAddSourceMenu::rebuild() {
    clear();
    MediaStudioModel& studio = studio_;
    addDeviceMenus();
    addSeparator();
    addAction(symbolIcon("photo"), "Image…", this, [&studio] { studio.setShowImagePicker(true); });
    addAction(symbolIcon("film"), "Video clip…", this,
              [&studio] { studio.setShowClipPicker(true); });
    addAction(symbolIcon("video.badge.waveform"), "IP camera (RTSP)…", this,
              [&studio] { studio.setShowRTSPSheet(true); });
    addSeparator();
    addGeneratorEntries();
    addSeparator();
    addAction(symbolIcon("sparkles"), "Generate with AI…", this,
              [&studio] { studio.setPane(StudioPane::create); });
    addAction(symbolIcon("arrow.triangle.2.circlepath"), "New transition…", this,
              [&studio] { studio.newTransition(); });
}

void StudioAddSourceMenu::addDeviceMenus() {
    MediaStudioModel& studio = studio_;
    AppModel& model = studio.model();
    addListMenu(
        *this, "Video device", model.devices().availableCameras(), "No cameras",
        [](const VideoDeviceInfo& device) { return QString::fromStdString(device.localizedName); },
        [&studio, &model](const VideoDeviceInfo& device) {
            studio.assetAdded(model.library().addCameraSource(device));
        });
    const ScreenTargets& targets = model.devices().screenTargets();
    // Read once per fill to pick the text given for an empty list. Without permission, Display and
    // Window both get "Grant Screen Recording first" in place of "No displays" and "No windows".
    const bool permitted = model.devices().hasScreenRecordingPermission();
    const auto unlessPermitted = [permitted](const char* none) {
        return QString(permitted ? none : "Grant Screen Recording first");
    };
    // The step that displays and windows share. Their handlers copy it, since this local is gone
    // by the time an entry is picked.
    const auto capture = [&studio, &model](const ScreenCaptureTarget& target) {
        studio.assetAdded(model.library().addScreenCaptureSource(target));
    };
    addListMenu(
        *this, "Display", targets.displays, unlessPermitted("No displays"), displayMenuTitle,
        [capture](const CaptureDisplay& display) { capture(DisplayCaptureTarget{display}); });
    addListMenu(*this, "Window", targets.windows, unlessPermitted("No windows"), windowMenuTitle,
                [capture](const CaptureWindow& window) { capture(WindowCaptureTarget{window}); });
    addListMenu(
        *this, "NDI sources", model.watchers().ndiSourceNames(),
        "No NDI sources found on the network",
        [](const std::string& name) { return QString::fromStdString(name); },
        [&studio, &model](const std::string& name) {
            // Adding an NDI source may give no id, and then nothing is handed to the studio.
            if (const auto id = model.ndi().addNDISource(name)) studio.assetAdded(*id);
        });
}

void StudioAddSourceMenu::addGeneratorEntries() {
    MediaStudioModel& studio = studio_;
    AppModel& model = studio.model();
    addAction(symbolIcon("textformat"), "Text", this,
              [&studio, &model] { studio.assetAdded(model.library().addTextSource()); });
    addAction(symbolIcon("cube"), "3D Text", this,
              [&studio, &model] { studio.assetAdded(model.library().addText3DSource()); });
    addAction(symbolIcon("safari"), "Web browser", this, [&studio, &model] {
        studio.assetAdded(
            model.library().addBrowserSource(std::string(SourceLibrary::kDefaultBrowserPage)));
    });
    QMenu* shapes = addMenu("Shape");
    // rawValue doubles as the symbol's name. The handler makes its own copy with shape = shape,
    // because a C++17 lambda can't capture a structured binding directly.
    for (const auto& [shape, rawValue] : kShapeTypes) {
        shapes->addAction(symbolIcon(rawValue), QString::fromStdString(shapeDisplayName(shape)),
                          this, [&studio, &model, shape = shape] {
                              studio.assetAdded(model.library().addShapeSource(shape));
                          });
    }
}

}  // namespace qm
