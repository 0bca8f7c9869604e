/*
 * Lays out the studio window and keeps it in step with MediaStudioModel. Changes to the model, the
 * cues and the library all arrive at stateChanged(), which updates the stage subtitle, the lower
 * pane, the inspector, the sheets and the alerts. The two rebuild methods remember a key for what
 * they last built and return early when it is unchanged, so widgets in use survive unrelated
 * changes. Dialogs work both ways: state opens them, and their finished signal resets the state
 * that did. Optional parts come from factories in the StudioContext, with an empty widget where
 * one is not given.
 */
#include "ui/studio/MediaStudioView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/AppModel.h"
#include "app/LayoutStore.h"
#include "app/MediaStudioModel.h"
#include "media/FireGraphicStore.h"
#include "render/CompositorEngine.h"
#include "sources/LoopingVideoSource.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/editing/ClipTrimBar.h"
#include "ui/editing/LayerHandles.h"
#include "ui/editing/RTSPAddSheet.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/DialogButtons.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/MonitorSizing.h"
#include "ui/panels/AssetInUseAlert.h"
#include "ui/panels/MediaPickerSheet.h"
#include "ui/studio/PaneHandleRow.h"
#include "ui/studio/StudioCreatePane.h"
#include "ui/studio/StudioLayersPane.h"

namespace qm {

namespace {

// The three minimums add up to 950, which leaves 100 of kMinWidth's 1050 for the splitter handles
// and some slack.
constexpr int kLibraryMin = 210, kLibraryIdeal = 250, kLibraryMax = 360;
constexpr int kCentreMin = 460;
constexpr int kInspectorMin = 280, kInspectorIdeal = 320, kInspectorMax = 400;

const char* const kTrimHint =
    "Trim edits this clip everywhere it's used. Right-click it in the library and Duplicate for "
    "an independent cut.";

QLabel* tertiaryLabel(const QString& text, TextStyle style) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(textFont(style));
    setForeground(*label, Foreground::tertiary);
    return label;
}

// An empty place for a view that is not given.
QWidget* orEmpty(QWidget* made) { return made ? made : new QWidget; }

// Keeps the stage monitor as large as its place allows at the stage's shape, and no taller than
// the picture at the column's width, so what sits under the stage follows it.
class StageHolder : public QWidget {
  public:
    explicit StageHolder(CanvasMonitor& monitor) : monitor_(monitor) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(120);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(&monitor_, 0, Qt::AlignHCenter | Qt::AlignTop);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Caps the holder at the height the picture needs at this width: 800 wide gives 450 plus
        // the title. Any further height goes to the layout around it. Rounding up keeps a fraction
        // of a pixel from shrinking the picture.
        setMaximumHeight(static_cast<int>(
            std::ceil(width() / MediaStudioView::kStageAspect + kMonitorTitleHeight)));
        // The tighter of the two limits wins. At 800 wide with 350 left under the title, the
        // picture is 350 high, not 450. The floor of 40 keeps the height positive while the holder
        // is still tiny.
        const double picture =
            std::min(width() / MediaStudioView::kStageAspect, height() - kMonitorTitleHeight);
        monitor_.setPictureHeight(std::max(picture, 40.0));
    }

  private:
    CanvasMonitor& monitor_;
};

}  // namespace

// context_ is declared before studio_ in the class, so the model is made from the stored context
// and not from the moved-from parameter. Keep that order. The columns are built before the signals
// are connected, because the first stateChanged() already uses stage_, lower_ and
// inspectorColumn_.
MediaStudioView::MediaStudioView(StudioContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      studio_(std::make_unique<MediaStudioModel>(context_.model, context_.mainQueue)) {
    setObjectName(QStringLiteral("MediaStudioView"));
    setMinimumSize(kMinWidth, kMinHeight);
    columns_ = new QSplitter(Qt::Horizontal);
    columns_->setChildrenCollapsible(false);
    QWidget* library = makeLibraryColumn();
    QWidget* centre = makeCentre();
    auto* inspector = new QWidget;
    inspector->setMinimumWidth(kInspectorMin);
    inspector->setMaximumWidth(kInspectorMax);
    inspectorColumn_ = new QVBoxLayout(inspector);
    inspectorColumn_->setContentsMargins(0, 0, 0, 0);
    inspectorColumn_->setSpacing(0);
    columns_->addWidget(library);
    columns_->addWidget(centre);
    columns_->addWidget(inspector);
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setStretchFactor(2, 0);
    // The centre starts with 1120 - 250 - 320 = 550, above its minimum of 460. Only the centre has
    // a stretch factor, so it takes the extra width when the window grows.
    columns_->setSizes({kLibraryIdeal, 1120 - kLibraryIdeal - kInspectorIdeal, kInspectorIdeal});
    auto* whole = new QHBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(columns_);

    AppModel& model = context_.model;
    connect(studio_.get(), &MediaStudioModel::stateChanged, this, &MediaStudioView::stateChanged);
    // Selecting a layer on the stage can give the inspector content without any asset being
    // selected, so the switcher drives the inspector directly.
    connect(&model.studioSwitcher(), &SwitcherEngine::stateChanged, this,
            &MediaStudioView::rebuildInspector);
    connect(&model.fireStore(), &FireGraphicStore::graphicsChanged, this,
            &MediaStudioView::stateChanged);
    connect(&model.library(), &SourceLibrary::sourcesChanged, this, &MediaStudioView::stateChanged);
    stateChanged();
}

MediaStudioView::~MediaStudioView() {
    // At quit the windows go before the model: the view that is still shown says goodbye here.
    studio_->studioDisappeared();
    // These dialogs belong to the window, not to this view, and their handlers use studio_. They
    // must go while it still exists, which is until this body ends. A dialog that has already
    // closed and been deleted leaves a null QPointer, and deleting null does nothing.
    delete sheet_;
    delete renameAlert_;
    delete deleteAlert_;
}

QWidget* MediaStudioView::makeLibraryColumn() {
    auto* column = new RoundedPanel(RoundedPanel::blackAt(15), 0);
    column->setMinimumWidth(kLibraryMin);
    column->setMaximumWidth(kLibraryMax);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    layers_ = new StudioLayersPane(*studio_);
    split->addWidget(layers_);
    split->addWidget(
        orEmpty(context_.makeLibraryPane ? context_.makeLibraryPane(*studio_) : nullptr));
    split->setStretchFactor(1, 1);
    // The layers pane shows its whole list, up to its limit, until the operator sets the split.
    connect(split, &QSplitter::splitterMoved, this, [this] { layersSplitSet_ = true; });
    // Queued: new rows count once they are shown, which their layout also queues.
    connect(
        layers_, &StudioLayersPane::rebuilt, this,
        [this, split] {
            // Shares out the present total: with 600 in all and a fitted height of 180, the layers
            // get 180 and the library 420. Before the first layout the total is 0 and there is
            // nothing to share. setSizes does not emit splitterMoved, so this adjustment does not
            // count as the operator's own split.
            const QList<int> sizes = split->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            if (layersSplitSet_ || total <= 0) return;
            const int height = layers_->fittedHeight();
            split->setSizes({height, total - height});
        },
        Qt::QueuedConnection);
    box->addWidget(split);
    return column;
}

QWidget* MediaStudioView::makeCentre() {
    auto* centre = new QWidget;
    centre->setMinimumWidth(kCentreMin);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    // The monitor's frame callback holds the engine weakly, so it does not keep the engine alive
    // and gives an empty buffer once the engine is gone.
    std::weak_ptr<CompositorEngine> weakEngine = context_.model.engineHandle();
    stage_ = new CanvasMonitor(
        MonitorFace{"STAGE", "wand.and.stars", ThemeColor::teal}, kStageAspect,
        [weakEngine]() -> PixelBufferRef {
            if (auto alive = weakEngine.lock()) return alive->studioPixelBuffer();
            return {};
        },
        context_.clock);
    // Without a watch the engine draws no studio canvas at all.
    stage_->picture().setCanvasWatch(context_.model.engine().watchCanvas(EngineCanvas::studio));
    stage_->addClearButton(QStringLiteral("Clear the stage"), [this] { studio_->clearStage(); });
    handles_ = new LayerHandles(context_.model.studioSwitcher(), kStageAspect);
    stage_->setOverlay(handles_);
    column->addWidget(new StageHolder(*stage_), 1);
    lower_ = new QVBoxLayout;
    lower_->setSpacing(8);
    column->addLayout(lower_);
    // Room the stage does not take stays under the tools.
    column->addStretch(0);
    return centre;
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They are skipped here as in hideEvent, so that appearing and disappearing stay paired.
void MediaStudioView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) studio_->studioAppeared();
}

void MediaStudioView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its stage.
    if (!event->spontaneous()) studio_->studioDisappeared();
}

// Runs for every kind of change, often with nothing new for a given part, so each step has to be
// cheap and harmless when repeated.
void MediaStudioView::stateChanged() {
    stage_->setTrailingText(studio_->stageSubtitle());
    rebuildLowerPane();
    rebuildInspector();
    // The height is applied here and is not part of the lower pane's key. Dragging the grabber
    // therefore resizes the pane without rebuilding it, which would destroy the grabber in the
    // middle of the drag.
    if (paneScroll_) paneScroll_->setFixedHeight(static_cast<int>(studio_->state().builderHeight));
    followSheets();
    followAlerts();
}

// Fills the area under the stage with one of two things: an open pane (builder or create) with its
// handle row, or, with no pane, the tools for the selected asset. The accessors for whatever is
// not shown return null.
void MediaStudioView::rebuildLowerPane() {
    const MediaStudioState& state = studio_->state();
    const auto selected = selectedSource(context_.model, state);
    const auto clip = std::dynamic_pointer_cast<LoopingVideoSource>(selected);
    std::string key = std::to_string(static_cast<int>(state.pane));
    // The selection counts only while no pane is open. Picking another asset then rebuilds the
    // tools, but leaves an open builder or create pane, and anything typed there, alone. With
    // source "a" selected the key ends in "|a"; with none it ends in "|". The key starts out
    // unset, so the first call builds.
    if (state.pane == StudioPane::none) key += "|" + (selected ? selected->id() : std::string());
    if (lowerBuiltFor_ == key) return;
    lowerBuiltFor_ = key;
    // A click on a button inside this area, such as Close, can lead here while its handler is
    // still running, so the old widgets must not be destroyed on the spot.
    deleteLayoutItemsLater(*lower_);
    handleRow_ = nullptr;
    paneScroll_ = nullptr;
    createPane_ = nullptr;
    builder_ = nullptr;
    trimBar_ = nullptr;
    prompt_ = nullptr;
    if (state.pane != StudioPane::none) {
        const bool building = state.pane == StudioPane::builder;
        handleRow_ = new PaneHandleRow(
            building ? QStringLiteral("Close builder") : QStringLiteral("Close create"),
            [this, building] {
                if (building)
                    studio_->closeBuilder();
                else
                    studio_->setPane(StudioPane::none);
            });
        connect(handleRow_->grabber(), &PaneGrabber::dragChanged, studio_.get(),
                &MediaStudioModel::paneDragChanged);
        connect(handleRow_->grabber(), &PaneGrabber::dragEnded, studio_.get(),
                &MediaStudioModel::paneDragEnded);
        lower_->addWidget(handleRow_);
        paneScroll_ = new QScrollArea;
        paneScroll_->setWidgetResizable(true);
        paneScroll_->setFrameShape(QFrame::NoFrame);
        paneScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        paneScroll_->setFixedHeight(static_cast<int>(state.builderHeight));
        QWidget* content;
        if (building) {
            AppModel& model = context_.model;
            // Never null while the builder pane is open: without a factory, or when the factory
            // returns null, an empty widget takes its place.
            builder_ =
                orEmpty(context_.makeTransitionBuilder
                            ? context_.makeTransitionBuilder(
                                  model.transitionStore(), studio_->draft(), model.studioSwitcher())
                            : nullptr);
            auto* inset = new QWidget;
            auto* box = new QVBoxLayout(inset);
            box->setContentsMargins(4, 0, 4, 0);
            box->addWidget(builder_);
            content = inset;
        } else {
            createPane_ = new StudioCreatePane(*studio_, context_);
            content = createPane_;
        }
        paneScroll_->setWidget(content);
        lower_->addWidget(paneScroll_);
        return;
    }
    // The cast gives null for no selection and for other kinds of source, so the trim bar appears
    // only for looping video.
    if (clip) {
        trimBar_ = new ClipTrimBar(clip, context_.mainQueue, context_.clock,
                                   [&model = context_.model](LoopingVideoSource& trimmed) {
                                       model.library().exportTrimmedClip(trimmed);
                                   });
        lower_->addWidget(trimBar_);
        lower_->addWidget(tertiaryLabel(QString::fromUtf8(kTrimHint), TextStyle::caption2));
    }
    if (selected) {
        lower_->addWidget(
            orEmpty(context_.makeStageActionBar ? context_.makeStageActionBar(*studio_) : nullptr));
    } else {
        prompt_ = makeStagePrompt();
        lower_->addWidget(prompt_);
    }
}

QWidget* MediaStudioView::makeStagePrompt() {
    auto* prompt = new QWidget;
    auto* row = new QHBoxLayout(prompt);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* hint = tertiaryLabel(
        QStringLiteral("Select an asset to stage it — same tools as the Preview canvas."),
        TextStyle::caption);
    row->addWidget(hint, 1);
    auto* create = new QPushButton(symbolIcon("sparkles"), QStringLiteral("Create"));
    create->setToolTip(QStringLiteral("Generate overlays, images, video, and audio with AI"));
    auto* builder = new QPushButton(symbolIcon("arrow.triangle.2.circlepath"),
                                    QStringLiteral("Transition builder"));
    for (QPushButton* button : {create, builder}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    connect(create, &QPushButton::clicked, this, [this] { studio_->setPane(StudioPane::create); });
    connect(builder, &QPushButton::clicked, this, [this] { studio_->openBuilder(); });
    return prompt;
}

QWidget* MediaStudioView::makeEmptyInspector() {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    auto* title = new QLabel(QStringLiteral("Inspector"));
    title->setFont(textFont(TextStyle::headline));
    setForeground(*title, Foreground::tertiary);
    auto* line = tertiaryLabel(QStringLiteral("Pick an asset on the left."), TextStyle::caption);
    title->setAlignment(Qt::AlignHCenter);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(line);
    column->addStretch(1);
    return empty;
}

// Rebuilds the right column only when one of two answers changes: is there anything to inspect,
// and does the selected asset have a cue.
void MediaStudioView::rebuildInspector() {
    AppModel& model = context_.model;
    const MediaStudioState& state = studio_->state();
    const bool content = state.selectedID || model.studioSwitcher().selectedLayerID();
    const bool cue = state.selectedID && studio_->cueForAsset(*state.selectedID);
    // Going from one asset with a cue to another leaves the pair at {true, true}, so the same
    // widgets stay. They have to follow the selection by themselves, as they are given the studio
    // model or the switcher and not a particular asset.
    const std::pair key{content, cue};
    if (inspectorBuiltFor_ == key) return;
    inspectorBuiltFor_ = key;
    deleteLayoutItemsLater(*inspectorColumn_);
    inspector_ = nullptr;
    emptyInspector_ = nullptr;
    if (!content) {
        emptyInspector_ = makeEmptyInspector();
        inspectorColumn_->addWidget(emptyInspector_);
        return;
    }
    // The cue header is simply left out without a factory; the inspector below gets an empty
    // widget, so the stretched place is always filled.
    if (cue && context_.makeCueHeader)
        inspectorColumn_->addWidget(context_.makeCueHeader(*studio_));
    inspector_ =
        orEmpty(context_.makeLayerInspector
                    ? context_.makeLayerInspector(model.studioSwitcher(), model.layoutStore())
                    : nullptr);
    inspectorColumn_->addWidget(inspector_, 1);
}

// Opens the sheet the state asks for, one at a time. If several flags are set, the image picker
// comes before the clip picker and the RTSP sheet. While a sheet is open this returns at once.
void MediaStudioView::followSheets() {
    const MediaStudioState& state = studio_->state();
    if (sheet_) return;
    AppModel& model = context_.model;
    MediaStudioModel& studio = *studio_;
    QDialog* sheet = nullptr;
    // Each branch pairs its sheet with the reset of the flag that asked for it. Without the reset,
    // the next state change would open the same sheet again.
    std::function<void()> clear;
    if (state.showImagePicker) {
        sheet = new MediaPickerSheet(
            MediaPickerSheet::Kind::image, imagePickerFiles(model.library()),
            [&studio](const std::filesystem::path& file) {
                studio.addPickedFile(file, &SourceLibrary::addImageSource);
            },
            context_.clipStills, window());
        clear = [&studio] { studio.setShowImagePicker(false); };
    } else if (state.showClipPicker) {
        sheet = new MediaPickerSheet(
            MediaPickerSheet::Kind::clip, model.library().recordedMediaFiles(),
            [&studio](const std::filesystem::path& file) {
                studio.addPickedFile(file, &SourceLibrary::addClipSource);
            },
            context_.clipStills, window());
        clear = [&studio] { studio.setShowClipPicker(false); };
    } else if (state.showRTSPSheet) {
        sheet = new RTSPAddSheet(
            {}, {},
            [&studio](const QString& url, const QString& name) {
                studio.addRTSP(url.toStdString(), name.toStdString());
            },
            window());
        sheet->setWindowModality(Qt::WindowModal);
        clear = [&studio] { studio.setShowRTSPSheet(false); };
    }
    if (!sheet) return;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, clear] {
        // Forgotten before the flag is reset: the reset can bring stateChanged() back in here, and
        // a sheet_ still set would make followSheets() ignore another waiting request.
        sheet_.clear();
        clear();
    });
    sheet->open();
}

// Compares the state with the alerts on screen in both directions: it opens one that is wanted but
// missing, and closes one whose reason has gone. The rename and delete alerts are handled
// independently.
void MediaStudioView::followAlerts() {
    const MediaStudioState& state = studio_->state();
    if (state.renamingID && !renameAlert_) {
        auto* alert = new QDialog(window());
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->setWindowTitle(QStringLiteral("Rename"));
        auto* column = new QVBoxLayout(alert);
        auto* field = new QLineEdit(state.renameText);
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setMinimumWidth(240);
        column->addWidget(field);
        QPushButton* rename = addCancelAndConfirm(*column, *alert, QStringLiteral("Rename"));
        // Connected after the field has its first text, so only later edits are sent to the model.
        connect(field, &QLineEdit::textChanged, studio_.get(), &MediaStudioModel::setRenameText);
        connect(rename, &QPushButton::clicked, alert, [this, alert] {
            // Commits before accept(), because accept() emits finished, and the handler below
            // cancels a rename that is still pending.
            studio_->commitRename();
            alert->accept();
        });
        // Closed by any means, the alert clears what showed it.
        connect(alert, &QDialog::finished, this, [this] {
            if (studio_->state().renamingID) studio_->cancelRename();
        });
        // Stored before open(), so a state change from then on finds the alert and does not make a
        // second one.
        renameAlert_ = alert;
        alert->open();
    } else if (!state.renamingID && renameAlert_) {
        renameAlert_->close();
    }
    // Assets and overlays share one alert; either pending ID opens it, and it closes when both are
    // gone.
    const bool deleting = state.deletingID || state.deletingOverlayID;
    if (deleting && !deleteAlert_) {
        deleteAlert_ = openAssetInUseAlert(*window(), state.deletingUsages,
                                           [this] { studio_->confirmDelete(); });
        connect(deleteAlert_, &QDialog::finished, this, [this] {
            const MediaStudioState& now = studio_->state();
            // The check tells a dismissed alert from a confirmed one: only a deletion still
            // pending is cancelled.
            if (now.deletingID || now.deletingOverlayID) studio_->cancelDelete();
        });
    } else if (!deleting && deleteAlert_) {
        deleteAlert_->close();
    }
}

}  // namespace qm
