/*
 * Lists the stage's layers, or the draft's tracks while the builder pane is open, as clickable
 * rows in a scroll area whose height follows its content within limits. The watched signals meet
 * in one CoalescedRefresh that calls rebuild(), which remakes the rows and then emits rebuilt(). A
 * click goes through eventFilter() to the studio, and the highlight is drawn from the stage's
 * selected layer when the rows are made, so no row keeps a selection of its own.
 */
#include "ui/studio/StudioLayersPane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppModel.h"
#include "app/MediaStudioModel.h"
#include "scene/BaseSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

const char* const kNothingStaged = "Nothing staged.";
const char* const kBuilderHint =
    "Click anything in the library below to add it as a layer — or use the library's ＋ for new "
    "text, shapes, or media.";

QLabel* hintLine(const QString& text) {
    QLabel* line = makePlainLabel(text);
    line->setWordWrap(true);
    line->setFont(textFont(TextStyle::caption2));
    setForeground(*line, Foreground::tertiary);
    return line;
}

QToolButton* rowButton(std::string_view symbol, int pixels) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize({pixels, pixels});
    return button;
}

}  // namespace

StudioLayersPane::StudioLayersPane(MediaStudioModel& studio, QWidget* parent)
    : QScrollArea(parent), studio_(studio) {
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content is fitted to the viewport's width, and long names give way instead of scrolling
    // sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(4);
    auto* header = new QLabel(QStringLiteral("LAYERS"));
    header->setFont(systemFont(9, QFont::Bold));
    setForeground(*header, Foreground::tertiary);
    column->addWidget(header);
    list_ = new QVBoxLayout;
    list_->setSpacing(4);
    column->addLayout(list_);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addSpacing(2);
    column->addWidget(divider);
    column->addStretch(1);
    // QScrollArea needs the content's layout in place before this call, and owns the content
    // afterwards.
    setWidget(content);
    viewport()->setAutoFillBackground(false);

    AppModel& model = studio_.model();
    auto* refresh = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh->watch(&model.studioSwitcher(), &SwitcherEngine::previewSceneChanged);
    refresh->watch(&model.studioSwitcher(), &SwitcherEngine::stateChanged);
    refresh->watch(&studio_.draft(), &TransitionDraft::changed);
    refresh->watch(&studio_, &MediaStudioModel::stateChanged);
    refresh->watch(&model.library(), &SourceLibrary::sourcesChanged);
    refresh->watch(&model.library(), &SourceLibrary::mediaNamesChanged);
    rebuild();
}

// Builds what both modes share: an icon and a name on a panel tinted when selected. The panel has
// no parent yet, so the caller must add row.widget to list_. A source the library can't find gets
// the "square" symbol.
StudioLayersPane::Row StudioLayersPane::makeRow(const Uuid& id, const std::string& sourceID,
                                                bool selected) {
    AppModel& model = studio_.model();
    Row row;
    row.id = id;
    const auto source = model.library().sourceWithID(sourceID);
    row.symbol = source ? std::string(symbol(source->kind())) : "square";
    row.name = QString::fromStdString(model.library().displayNameForSource(sourceID));
    QColor fill = themeColor(ThemeColor::accent);
    fill.setAlphaF(selected ? 0.22 : 0);
    auto* panel = new RoundedPanel(fill, 5);
    panel->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(panel);
    line->setContentsMargins(6, 3, 6, 3);
    line->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(
        symbolPixmap(row.symbol, 11, foregroundColor(Foreground::secondary), devicePixelRatioF()));
    line->addWidget(icon);
    QLabel* name = makePlainLabel(row.name);
    name->setFont(textFont(TextStyle::caption));
    // Lets the name shrink below its text width, so a long one can't push the builder's buttons
    // out of the row.
    name->setMinimumWidth(1);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 1);
    // Carries the id on the widget as text, for eventFilter() to read back.
    panel->setProperty("qmLayerID", QString::fromStdString(id.toString()));
    panel->installEventFilter(this);
    row.widget = panel;
    return row;
}

// QLabel leaves mouse events to its parent, so a click on the icon or the name reaches the row's
// panel too. Whatever isn't a release over an object with a readable id goes on to QScrollArea,
// which filters its content widget's events as well.
bool StudioLayersPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString id = watched->property("qmLayerID").toString();
        if (const auto layer = Uuid::parse(id.toStdString())) {
            studio_.selectStageLayer(*layer);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Measures at the viewport's width, since wrapped hint lines grow taller as it narrows, or at the
// content's own hint if that width is 0. Past kMaxHeight the list scrolls.
int StudioLayersPane::fittedHeight() const {
    QWidget* content = widget();
    const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    return std::clamp(needed + 2 * frameWidth(), kMinHeight, kMaxHeight);
}

QSize StudioLayersPane::sizeHint() const {
    return {QScrollArea::sizeHint().width(), fittedHeight()};
}

// Emits once the new rows are in, so a listener that asks for sizeHint() measures the new list.
void StudioLayersPane::rebuild() {
    rebuildRows();
    emit rebuilt();
}

void StudioLayersPane::rebuildRows() {
    deleteLayoutItemsLater(*list_);
    rows_.clear();
    empty_ = nullptr;
    const SwitcherEngine& stage = studio_.model().studioSwitcher();
    const auto& selected = stage.selectedLayerID();
    if (studio_.state().pane == StudioPane::builder) {
        const auto& tracks = studio_.draft().tracks();
        if (tracks.empty()) {
            empty_ = hintLine(QString::fromUtf8(kBuilderHint));
            list_->addWidget(empty_);
        }
        // The test comes before the decrement, so i runs from size - 1 down to 0, and the last
        // track gets the top row. Three tracks give rows 2, 1, 0: the top one can't go up, as 2 +
        // 1 < 3 fails, and the bottom one can't go down.
        for (std::size_t i = tracks.size(); i-- > 0;) {
            const BuilderTrack& track = tracks[i];
            Row row = makeRow(track.id, track.sourceID, selected == track.id);
            // The cast holds because makeRow() gives its panel a QHBoxLayout.
            auto* line = static_cast<QHBoxLayout*>(row.widget->layout());
            row.up = rowButton("chevron.up", 9);
            row.down = rowButton("chevron.down", 9);
            row.remove = rowButton("minus.circle", 10);
            row.up->setEnabled(i + 1 < tracks.size());
            row.down->setEnabled(i > 0);
            // The handlers need a copy, because track refers into the draft's list, which moves
            // and removals change.
            const Uuid id = track.id;
            connect(row.up, &QToolButton::clicked, this, [this, id] { studio_.moveTrack(id, 1); });
            connect(row.down, &QToolButton::clicked, this,
                    [this, id] { studio_.moveTrack(id, -1); });
            connect(row.remove, &QToolButton::clicked, this,
                    [this, id] { studio_.removeTrack(id); });
            line->addWidget(row.up);
            line->addWidget(row.down);
            line->addWidget(row.remove);
            list_->addWidget(row.widget);
            rows_.push_back(row);
        }
        return;
    }
    std::vector<const LayerState*> layers;
    for (const auto& layer : stage.previewScene().layers) layers.push_back(&layer);
    // Highest zOrder first, so 0, 2, 1 is listed as 2, 1, 0; layers with equal zOrder keep their
    // order in the scene.
    std::stable_sort(layers.begin(), layers.end(), [](const LayerState* a, const LayerState* b) {
        return a->zOrder > b->zOrder;
    });
    if (layers.empty()) {
        empty_ = hintLine(QString::fromUtf8(kNothingStaged));
        list_->addWidget(empty_);
    }
    for (const LayerState* layer : layers) {
        Row row = makeRow(layer->id, layer->sourceID, selected == layer->id);
        list_->addWidget(row.widget);
        rows_.push_back(row);
    }
}

}  // namespace qm
