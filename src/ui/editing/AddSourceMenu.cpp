#include "ui/editing/AddSourceMenu.h"

#include <QTimer>

#include "app/AppModel.h"
#include "media/FireGraphicStore.h"
#include "scene/BaseSource.h"
#include "sources/ShapeConfig.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/RTSPAddSheet.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

AddSourceMenu::AddSourceMenu(AppModel& model, SwitcherEngine& switcher, ClipStillCache& clipStills,
                             QWidget* parent)
    : QMenu(parent), model_(model), switcher_(switcher), clipStills_(clipStills) {
    connect(this, &QMenu::aboutToShow, this, &AddSourceMenu::rebuild);
    rebuild();
}

void AddSourceMenu::rebuild() {
    clear();
    addListMenu(
        *this, "From library", model_.library().sources(), "Nothing in the library yet",
        [this](const auto& source) {
            return QString::fromStdString(model_.library().displayNameForSource(source->id()));
        },
        [this](const auto& source) { switcher_.addSourceLayer(source->id(), true); });
    addCueTemplateAndSnapshotMenus();
    addSeparator();
    addDeviceMenus();
    addSeparator();
    addAction(symbolIcon("photo"), "Image…", this, [this] {
        openMediaPicker(MediaPickerSheet::Kind::image, imagePickerFiles(model_),
                        &SourceLibrary::addImageSource);
    });
    addAction(symbolIcon("film"), "Video clip…", this, [this] {
        openMediaPicker(MediaPickerSheet::Kind::clip, model_.library().recordedMediaFiles(),
                        &SourceLibrary::addClipSource);
    });
    addAction(symbolIcon("video.badge.waveform"), "IP camera (RTSP)…", this,
              &AddSourceMenu::openRTSPSheet);
    addSeparator();
    addGeneratorEntries();
    addSeparator();
    addAction(symbolIcon("arrow.clockwise"), "Refresh devices", this, [this] {
        // The menu closes first; the scan runs from the event loop.
        QTimer::singleShot(0, &model_, [&model = model_] { model.refreshDevices(); });
    });
}

void AddSourceMenu::addCueTemplateAndSnapshotMenus() {
    AppModel& model = model_;
    QMenu* cues = addMenu("Cues");
    if (model.fireStore().graphics().empty()) {
        cues->addAction("No cues yet — prep media in the Media Studio")->setEnabled(false);
    }
    for (const FireGraphic& cue : model.fireStore().graphics()) {
        cues->addAction(symbolIcon(model.cues().fireGraphicIcon(cue)),
                        menuText(QString::fromStdString(cue.name)), this,
                        [&model, id = cue.id] { model.cues().addFireGraphicToShow(id); });
    }
    QMenu* templates = addMenu("Template");
    for (const OverlayStarterInfo& info : overlayStarters()) {
        templates->addAction(info.title, this, [&model, starter = info.starter] {
            addOverlayStarterLayer(model, starter);
        });
    }
    QMenu* snapshot = addMenu("Snapshot");
    snapshot->addAction("Snapshot Program", this,
                        [&model] { model.captures().snapshot(ProgramCaptures::Monitor::program); });
    snapshot->addAction("Snapshot Preview", this,
                        [&model] { model.captures().snapshot(ProgramCaptures::Monitor::preview); });
}

void AddSourceMenu::addGeneratorEntries() {
    AppModel& model = model_;
    SwitcherEngine& switcher = switcher_;
    addAction(symbolIcon("textformat"), "Text", this, [&model, &switcher] {
        addSourceAsLayerNoArgument(model.library(), switcher, &SourceLibrary::addTextSource);
    });
    addAction(symbolIcon("cube"), "3D Text", this, [&model, &switcher] {
        addSourceAsLayerNoArgument(model.library(), switcher, &SourceLibrary::addText3DSource);
    });
    addAction(symbolIcon("safari"), "Web browser", this, [&model, &switcher] {
        addSourceAsLayer(model.library(), switcher, &SourceLibrary::addBrowserSource,
                         std::string(SourceLibrary::kDefaultBrowserPage));
    });
    QMenu* shapes = addMenu("Shape");
    for (const auto& [shape, rawValue] : kShapeTypes) {
        shapes->addAction(symbolIcon(rawValue), QString::fromStdString(shapeDisplayName(shape)),
                          this, [&model, &switcher, shape = shape] {
                              addSourceAsLayer(model.library(), switcher,
                                               &SourceLibrary::addShapeSource, shape);
                          });
    }
}

QWidget* AddSourceMenu::sheetParent() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void AddSourceMenu::openMediaPicker(MediaPickerSheet::Kind kind,
                                    std::vector<std::filesystem::path> files, AddFile addFile) {
    AppModel& model = model_;
    SwitcherEngine& switcher = switcher_;
    auto* sheet = new MediaPickerSheet(
        kind, std::move(files),
        [&model, &switcher, addFile](const std::filesystem::path& file) {
            addSourceAsLayer(model.library(), switcher, addFile, file);
        },
        clipStills_, sheetParent(), chooseFile_);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    mediaPicker_ = sheet;
    sheet->open();
}

void AddSourceMenu::openRTSPSheet() {
    AppModel& model = model_;
    SwitcherEngine& switcher = switcher_;
    auto* sheet = new RTSPAddSheet(
        {}, {},
        [&model, &switcher](const QString& url, const QString& name) {
            addAsLayer(switcher,
                       model.library().addRTSPSource(url.toStdString(), name.toStdString()));
        },
        sheetParent());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    rtspSheet_ = sheet;
    sheet->open();
}

void AddSourceMenu::addDeviceMenus() {
    AppModel& model = model_;
    SwitcherEngine& switcher = switcher_;
    addListMenu(
        *this, "Video", model.devices().availableCameras(), "No cameras",
        [](const VideoDeviceInfo& device) { return QString::fromStdString(device.localizedName); },
        [&model, &switcher](const VideoDeviceInfo& device) {
            addSourceAsLayer(model.library(), switcher, &SourceLibrary::addCameraSource, device);
        });
    const ScreenTargets& targets = model.devices().screenTargets();
    const bool permitted = model.devices().hasScreenRecordingPermission();
    const auto unlessPermitted = [permitted](const char* none) {
        return QString(permitted ? none : "Grant Screen Recording first");
    };
    const auto capture = [&model, &switcher](const ScreenCaptureTarget& target) {
        addScreenCaptureLayer(model.library(), switcher, target);
    };
    addListMenu(
        *this, "Display", targets.displays, unlessPermitted("No displays"), displayMenuTitle,
        [capture](const CaptureDisplay& display) { capture(DisplayCaptureTarget{display}); });
    addListMenu(*this, "Window", targets.windows, unlessPermitted("No windows"), windowMenuTitle,
                [capture](const CaptureWindow& window) { capture(WindowCaptureTarget{window}); });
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
    addListMenu(
        *this, "NDI sources", model.watchers().ndiSourceNames(),
        model.ndi().ndiAvailable() ? "No NDI sources found on the network"
                                   : "NDI runtime not installed",
        [](const std::string& name) { return QString::fromStdString(name); },
        [&model, &switcher](const std::string& name) {
            addAsLayer(switcher, model.ndi().addNDISource(name));
        });
}

}  // namespace qm
