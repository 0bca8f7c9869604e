/*
 * Applies text dropped on a monitor to a switcher. `monitorDropText` takes the text out of the
 * drag, and `handleMonitorDrop` reads it first as a layout reference, then as a source id, and
 * changes the program or the preview. A payload that matches neither changes nothing.
 */
#include "ui/main/MonitorDrop.h"

#include <QMimeData>
#include <algorithm>

#include "app/LayoutStore.h"
#include "app/SourceLibrary.h"
#include "scene/BaseSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {

constexpr std::string_view kScenePrefix = "scene:";

// The leaving notice goes out first, while the loaded layout id is still set; the id is cleared
// before the new scene is taken.
void putOnAir(SwitcherEngine& switcher, const MixerScene& scene) {
    switcher.notifyLeavingLoadedLayout();
    switcher.setLoadedLayoutID(std::nullopt);
    switcher.setScene(scene, true);
    switcher.take();
}

// `scene:` followed by a UUID gives a layout id; if the rest does not parse, the caller tries the
// whole payload as a source id.
std::optional<Uuid> droppedLayoutID(const std::string& payload) {
    if (!payload.starts_with(kScenePrefix)) {
        return std::nullopt;
    }
    return Uuid::parse(std::string_view(payload).substr(kScenePrefix.size()));
}

}  // namespace

std::optional<QString> monitorDropText(const QMimeData& mime) {
    if (mime.hasUrls() || !mime.hasFormat("text/plain")) {
        return std::nullopt;
    }
    const QByteArray bytes = mime.data("text/plain");
    // Measured in bytes before decoding; a text of exactly the limit still passes.
    if (bytes.size() > kMaxDropTextBytes) {
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

void handleMonitorDrop(SwitcherEngine& switcher, const LayoutStore& layouts,
                       const SourceLibrary& library, const std::string& payload, bool toProgram) {
    if (const auto layoutID = droppedLayoutID(payload)) {
        const MixerScene* layout = layouts.layout(*layoutID);
        if (!layout) {
            return;
        }
        if (toProgram) {
            putOnAir(switcher, *layout);
        } else {
            switcher.loadSceneToPreview(*layout);
        }
        return;
    }
    const auto& sources = library.sources();
    const auto source = std::find_if(sources.begin(), sources.end(),
                                     [&](const auto& s) { return s->id() == payload; });
    if (source == sources.end()) {
        return;
    }
    // An overlay is added as a layer even on the program, where a source of another kind replaces
    // the whole scene.
    if ((*source)->kind() == SourceKind::overlay || !toProgram) {
        switcher.addSourceLayer(payload, !toProgram);
        return;
    }
    MixerScene scene;
    scene.name = library.displayNameForSource(payload);
    scene.layers.push_back(LayerState(payload));
    putOnAir(switcher, scene);
}

}  // namespace qm
