/*
 * Builds the bar's controls once and afterwards changes only their text, marks and visibility.
 * Clicks go out through the actions to the engine, the ink or the model, and the view keeps no
 * copy of the resulting state. Instead, refresh reads it back from the engine, both on the
 * engine's changed signal and when called from outside. When a group of controls appears or
 * vanishes, refresh emits layoutChanged so that the window can be fitted again.
 */
#include "ui/panels/PresenterBarView.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "control/presenter/InkStore.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/BarButton.h"
#include "ui/panels/InkSwatch.h"
#include "ui/panels/PresenterBarActions.h"

namespace qm {

using Mode = PresenterEngine::Mode;

// The order here is the order of the buttons, and tools_ uses the same indices. The mode of an
// entry is both what its button requests and what refresh compares with the engine's mode to tint
// it.
const std::array<PresenterBarView::Tool, 6> PresenterBarView::kTools{{
    {Mode::pen, "pen", "pencil.tip", "Pen — draw on your screen (pressure-sensitive on tablets)"},
    {Mode::highlighter, "highlighter", "highlighter", "Highlighter — wide translucent marker"},
    {Mode::laser, "laser", "dot.circle.and.hand.point.up.left.fill",
     "Laser — strokes fade out by themselves"},
    {Mode::arrow, "arrow", "arrow.up.right", "Arrow — drag from tail to tip"},
    {Mode::rect, "box", "rectangle", "Box — drag out a rectangle"},
    {Mode::spotlight, "spotlight", "flashlight.on.fill",
     "Spotlight — dim everything but the cursor (scroll for size)"},
}};

namespace {

// Handing the owner to the constructor installs the layout on it, so widgets added later become
// the owner's children.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* secondaryLabel(const QString& text, int pixelSize) {
    auto* label = new QLabel(text);
    label->setFont(systemFont(pixelSize));
    setForeground(*label, Foreground::secondary);
    return label;
}

BarButton* named(BarButton* button, const char* name) {
    button->setObjectName(name);
    return button;
}

}  // namespace

PresenterBarView::PresenterBarView(PresenterBarActions& actions, QWidget* parent)
    : QWidget(parent), actions_(actions), empty_(buildEmptyHint()), controls_(new QWidget) {
    auto* outer = row(this, 0);
    outer->setContentsMargins(12, 9, 12, 9);
    // Both halves sit in the same row, and refresh hides one of them, depending on whether the
    // engine has a target source.
    outer->addWidget(empty_);
    outer->addWidget(controls_);
    outer->addStretch();

    auto* layout = row(controls_, 10);
    zoom_ = named(new BarButton("plus.magnifyingglass", "Zoom", {}), "zoom");
    connect(zoom_, &QToolButton::clicked, this, [this] { actions_.togglePresenterZoom(); });
    layout->addWidget(zoom_);

    readout_ = new QLabel;
    readout_->setObjectName("readout");
    QFont mono = systemFont(12, QFont::DemiBold);
    mono.setStyleHint(QFont::Monospace);
    readout_->setFont(mono);
    setTextColor(*readout_, themeColor(ThemeColor::teal));
    // A fixed width keeps the buttons to the right from shifting as the factor's text changes.
    readout_->setFixedWidth(38);
    layout->addWidget(readout_);
    auto* out = named(new BarButton("minus.magnifyingglass", {}, {}), "zoomOut");
    connect(out, &QToolButton::clicked, this,
            [this] { actions_.presenter().stepZoom(PresenterEngine::kStepOut); });
    auto* in = named(new BarButton("plus.magnifyingglass", {}, {}), "zoomIn");
    connect(in, &QToolButton::clicked, this,
            [this] { actions_.presenter().stepZoom(PresenterEngine::kStepIn); });
    auto* full =
        named(new BarButton("arrow.counterclockwise", "1×", "Back to full frame"), "fullFrame");
    connect(full, &QToolButton::clicked, this, [this] { actions_.resetPresenterZoom(); });
    // Kept as a list because refresh shows and hides these three together with the readout.
    zoomSteps_ = {out, in, full};
    for (auto* step : zoomSteps_) layout->addWidget(step);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(18);
    layout->addWidget(divider);

    for (std::size_t i = 0; i < kTools.size(); ++i) {
        const auto& tool = kTools[i];
        tools_[i] = named(new BarButton(tool.symbol, {}, tool.help), tool.name);
        connect(tools_[i], &QToolButton::clicked, this,
                [this, mode = tool.mode] { actions_.setPresenterMode(mode); });
        layout->addWidget(tools_[i]);
    }

    hint_ = secondaryLabel("draw needs a display share", 10);
    hint_->setObjectName("hint");
    layout->addWidget(hint_);

    auto* palette = new QWidget;
    auto* swatches = row(palette, 5);
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        swatches_[i] = new InkSwatch(kPalette[i]);
        swatches_[i]->setObjectName(QString("swatch%1").arg(i));
        // The colour is captured by value, so each swatch keeps its own. The direct refresh moves
        // the current mark at once, without relying on a signal from the engine.
        connect(swatches_[i], &QAbstractButton::clicked, this, [this, color = kPalette[i]] {
            actions_.presenter().setInkColor(color);
            refresh();
        });
        swatches->addWidget(swatches_[i]);
    }
    layout->addWidget(palette);
    layout->addWidget(buildStrokeSizeMenu());

    auto* undo =
        named(new BarButton("arrow.uturn.backward", {}, "Undo the last stroke (⌘Z while drawing)"),
              "undo");
    connect(undo, &QToolButton::clicked, this, [this] { actions_.ink().undo(); });
    auto* clear = named(new BarButton("trash", {}, "Clear all ink"), "clear");
    connect(clear, &QToolButton::clicked, this, [this] { actions_.ink().clear(); });
    auto* snapshot = named(
        new BarButton("camera.fill", {}, "Snapshot the annotated program to the recordings folder"),
        "snapshot");
    connect(snapshot, &QToolButton::clicked, this, [this] { actions_.screenshot(); });
    for (auto* button : {undo, clear, snapshot}) layout->addWidget(button);

    connect(&actions_.presenter(), &PresenterEngine::changed, this, &PresenterBarView::refresh);
    // Has to come last: refresh touches the readout, the hint, the swatches and the stroke menu,
    // which must all exist by then.
    refresh();
}

// Runs from the constructor's initialiser list, before the body has created the other controls, so
// it must not use them.
QWidget* PresenterBarView::buildEmptyHint() {
    auto* hint = new QWidget;
    hint->setObjectName("noTarget");
    auto* layout = row(hint, 6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap("rectangle.dashed", 14, foregroundColor(Foreground::secondary)));
    layout->addWidget(icon);
    layout->addWidget(secondaryLabel("Add a screen source to Program to zoom", 12));
    layout->addStretch();
    return hint;
}

QToolButton* PresenterBarView::buildStrokeSizeMenu() {
    auto* button = new QToolButton;
    button->setObjectName("strokeSize");
    button->setIcon(symbolIcon("lineweight"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFixedWidth(42);
    // Clicking the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    strokeMenu_ = new QMenu(button);
    strokeMenu_->addSection("Stroke size");
    // An action group is exclusive by default, so checking one size unchecks the others.
    auto* choices = new QActionGroup(strokeMenu_);
    const char* names[] = {"Thin", "Medium", "Bold"};
    for (int index = 0; index < 3; ++index) {
        auto* action = strokeMenu_->addAction(names[index]);
        action->setCheckable(true);
        // The index stored here is what refresh compares with the engine's width index to place
        // the check mark.
        action->setData(index);
        choices->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, index] { actions_.presenter().setInkWidthIndex(index); });
    }
    button->setMenu(strokeMenu_);
    return button;
}

QString PresenterBarView::factorText(double factor) {
    // Rounded to one decimal, so 1.96 reads 2.0×.
    return QString::asprintf("%.1f", factor) + QStringLiteral("×");
}

void PresenterBarView::refresh() {
    auto& engine = actions_.presenter();
    const bool hasTarget = engine.targetSourceID().has_value();
    // The old layout is read from the widgets themselves before they change. isHidden tells
    // whether a widget was hidden explicitly, whereas isVisible would also be false whenever the
    // whole window is hidden.
    const bool wasTarget = !controls_->isHidden();
    empty_->setHidden(hasTarget);
    controls_->setHidden(!hasTarget);

    const bool interacting = engine.mode() == Mode::zoomInteract;
    zoom_->setText(interacting ? "Zooming…" : "Zoom");
    zoom_->setTinted(interacting);
    zoom_->setToolTip(interacting
                          ? "Click a spot to punch in, drag to pan, scroll to adjust — "
                            "Esc or right-click hands the mouse back"
                          : "Take the mouse to zoom the shared screen (click, drag, scroll)");
    const double factor = engine.zoomState().targetFactor;
    // The small margin lets a factor a hair above 1, such as 1.0005, count as full frame. While
    // the mouse is zooming, the readout and steps show even at 1.0×.
    const bool zoomed = factor > 1.001 || interacting;
    const bool wasZoomed = !readout_->isHidden();
    readout_->setText(factorText(factor));
    readout_->setHidden(!zoomed);
    for (auto* step : zoomSteps_) step->setHidden(!zoomed);

    for (std::size_t i = 0; i < kTools.size(); ++i)
        tools_[i]->setTinted(engine.mode() == kTools[i].mode);
    const bool hadHint = !hint_->isHidden();
    // The hint shows only when the engine has no target display.
    hint_->setHidden(engine.targetDisplayID().has_value());
    for (auto* swatch : swatches_) swatch->setCurrent(swatch->color() == engine.inkColor());
    // The section title is also in this list but isn't checkable, so it is skipped. setChecked
    // doesn't emit triggered, so marking the current size here doesn't send it back to the engine.
    for (auto* action : strokeMenu_->actions())
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == engine.inkWidthIndex());

    // Emitted only on a real change of what is shown; otherwise each periodic refresh would make
    // the window fit itself again.
    if (wasTarget != hasTarget || wasZoomed != zoomed || hadHint != !hint_->isHidden())
        emit layoutChanged();
}

}  // namespace qm
