/*
 * Keeps one panel in step with its switcher. Operator input goes out to the switcher, the layout
 * controller or the view settings; the switcher's signals come back into refresh(), which sets the
 * widgets again with the signals of its input controls blocked, so that showing a value never
 * sends it back. The fixed rows are built once in the constructor, while the take row is created
 * and deleted by refresh() as studio mode changes. The punch row must exist before that, because
 * the take row is placed relative to it.
 */
#include "ui/main/TransitionControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/LayoutController.h"
#include "app/SourceLibrary.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/PunchMenu.h"
#include "ui/main/TransitionMenu.h"

namespace qm {

namespace {

// The slider works in hundredths of a second.
constexpr int kSliderScale = 100;

QCheckBox* switchRow(QVBoxLayout& column, const QString& label, const char* symbol,
                     const QString& help) {
    auto* toggle = new QCheckBox(label);
    toggle->setIcon(symbolIcon(symbol));
    toggle->setFont(Font::bodyText());
    toggle->setToolTip(help);
    // Mirrors the row so that the check box sits at the right, after the label and icon.
    toggle->setLayoutDirection(Qt::RightToLeft);
    column.addWidget(toggle);
    return toggle;
}

}  // namespace

TransitionControls::TransitionControls(Studio studio, SwitcherEngine& switcher,
                                       ViewSettings& viewSettings, QWidget* parent)
    : RoundedPanel(blackAt(12), 8, parent), studio_(studio), switcher_(switcher) {
    keepActiveAppearance(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    studioMode_ = switchRow(
        *column, "Studio mode", "rectangle.split.2x1",
        "On: stage to Preview, then TAKE. Off: one window — editing drives Program live.");
    // Fires for the operator's clicks only, as refresh() blocks the box's signals while it sets
    // the state.
    connect(studioMode_, &QCheckBox::toggled, this,
            [this](bool on) { switcher_.setStudioMode(on); });
    auto* vertical = switchRow(*column, "Vertical monitor", "rectangle.portrait",
                               "Show the 9:16 canvas beside the main monitors. Hiding it doesn't "
                               "stop vertical rendering or streams.");
    bindToggle(*vertical, viewSettings, ViewFlag::showVerticalCanvas);
    buildTransitionRows(*column);
    buildPunchRow(*column);

    for (auto signal : {&SwitcherEngine::stateChanged, &SwitcherEngine::selectedTransitionChanged,
                        &SwitcherEngine::transitionDurationChanged}) {
        connect(&switcher_, signal, this, &TransitionControls::refresh);
    }
    connect(&studio_.library, &SourceLibrary::sourcesChanged, this, &TransitionControls::refresh);
    // Refilling loses the picker's current entry, so refresh() has to follow to select the
    // switcher's transition again.
    connect(&studio_.transitions, &TransitionStore::transitionsChanged, this, [this] {
        fillPicker();
        refresh();
    });
    // Needs all the rows above in place. If the switcher is already in studio mode, this call also
    // builds the take row.
    refresh();
}

void TransitionControls::buildTransitionRows(QLayout& column) {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column.addWidget(divider);

    picker_ = new QComboBox;
    fillPicker();
    // The activated signal comes from a user's choice and not from setCurrentIndex(), so refresh()
    // cannot trigger it. The choice is read from the item's stored token, because separators take
    // up indexes too and an index does not match a position in the entry list.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        applySelectionToken(switcher_, studio_.transitions.transitions(),
                            picker_->itemData(index).toString().toStdString());
    });
    column.addWidget(picker_);

    durationRow_ = new QWidget;
    auto* row = new QHBoxLayout(durationRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* timer = new QLabel;
    timer->setPixmap(symbolPixmap("timer", 14, foregroundColor(Foreground::secondary)));
    durationSlider_ = new QSlider(Qt::Horizontal);
    // From 10 to 200 hundredths, that is 0.1 to 2 seconds; a slider value of 75 is sent to the
    // switcher as 0.75.
    durationSlider_->setRange(kSliderScale / 10, 2 * kSliderScale);
    durationText_ = new QLabel;
    durationText_->setFont(Font::bodyText());  // Noto Sans digits are tabular
    connect(durationSlider_, &QSlider::valueChanged, this, [this](int value) {
        switcher_.setTransitionDuration(static_cast<double>(value) / kSliderScale);
    });
    row->addWidget(timer);
    row->addWidget(durationSlider_, 1);
    row->addWidget(durationText_);
    column.addWidget(durationRow_);
}

void TransitionControls::fillPicker() {
    // Clearing and adding items moves the current index, which should not be reported as a change.
    const QSignalBlocker block(picker_);
    picker_->clear();
    for (const TransitionMenuEntry& entry :
         transitionMenuEntries(studio_.transitions.transitions())) {
        if (entry.dividerBefore) {
            picker_->insertSeparator(picker_->count());
        }
        picker_->addItem(QString::fromStdString(entry.title), QString::fromStdString(entry.token));
    }
}

void TransitionControls::buildPunchRow(QLayout& column) {
    punchRow_ = new QWidget;
    auto* row = new QHBoxLayout(punchRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* caption = new QLabel("Punch to");
    caption->setFont(Font::detailText());
    setForeground(*caption, Foreground::secondary);
    black_ = new QPushButton("Black");
    // Has no text yet; refresh() sets it, as the wording depends on whether the BRB punch is
    // active.
    brb_ = new QPushButton;
    stills_ = new QToolButton;
    stills_->setIcon(symbolIcon("ellipsis.circle"));
    stills_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(stills_);
    stills_->setMenu(menu);
    // Filled each time it opens, so the menu lists the sources and the chosen still as they are at
    // that moment.
    connect(menu, &QMenu::aboutToShow, this, &TransitionControls::fillStillMenu);
    for (QWidget* small : {static_cast<QWidget*>(black_), static_cast<QWidget*>(brb_)})
        small->setFont(Font::detailText());
    row->addWidget(caption);
    row->addWidget(black_);
    row->addWidget(brb_);
    row->addWidget(stills_);
    row->addStretch(1);
    column.addWidget(punchRow_);
    connect(black_, &QPushButton::clicked, this, [this] { studio_.layouts.punchBlack(switcher_); });
    connect(brb_, &QPushButton::clicked, this, [this] { studio_.layouts.punchBRB(switcher_); });
}

void TransitionControls::fillStillMenu() {
    QMenu* menu = stills_->menu();
    menu->clear();
    for (const StillMenuEntry& entry :
         stillMenuEntries(studio_.library.sources(), studio_.layouts.muteSourceID())) {
        // The id is copied into the handler because the entry it comes from is gone once the loop
        // ends, long before a click.
        menu->addAction(symbolIcon(entry.symbol.toStdString()), entry.title, this,
                        [this, id = entry.id] { studio_.layouts.setMuteSourceID(id); });
    }
}

// Called by refresh() only while no take row exists. The row's widgets and shortcuts all belong to
// takeRow_, so deleting it removes them together.
void TransitionControls::buildTakeRow() {
    takeRow_ = new QWidget(this);
    auto* rows = new QVBoxLayout(takeRow_);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(6);
    auto* caption = new QLabel("Preview → Program");
    caption->setFont(Font::detailText());
    caption->setAlignment(Qt::AlignCenter);
    setForeground(*caption, Foreground::secondary);
    rows->addWidget(caption);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    cut_ = new QPushButton("CUT");
    take_ = new QPushButton("TAKE");
    QFont takeFont = Font::sectionTitle();
    takeFont.setWeight(QFont::Bold);
    take_->setFont(takeFont);
    take_->setStyleSheet(
        QString("QPushButton { background: %1; color: white; }"
                "QPushButton:disabled { background: %2; }")
            .arg(themeColor(ThemeColor::blue).name(), themeColor(ThemeColor::grey).name()));
    for (auto* button : {cut_.data(), take_.data()}) {
        button->setMinimumHeight(40);
        buttons->addWidget(button, 1);
    }
    rows->addLayout(buttons);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The position is looked up from the punch row instead of being a fixed number, so rows added
    // higher up do not shift it. The cast relies on the constructor having installed a
    // QVBoxLayout.
    column->insertWidget(column->indexOf(punchRow_), takeRow_);
    // The row can be built while the panel is already on screen, where a new child stays hidden
    // until it is shown.
    takeRow_->show();

    const auto cut = [this] { studio_.layouts.take(switcher_, TransitionKind::cut); };
    // The check matters for the Space shortcut, which still fires while the TAKE button is
    // disabled during a transition. CUT has no such check and stays usable then.
    const auto take = [this] {
        if (!switcher_.isTransitioning()) {
            studio_.layouts.take(switcher_, std::nullopt);
        }
    };
    connect(cut_, &QPushButton::clicked, this, cut);
    connect(take_, &QPushButton::clicked, this, take);
    // Window-wide keys, parented to the row so that they go with the buttons.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), takeRow_), &QShortcut::activated,
            this, cut);
    connect(new QShortcut(QKeySequence(Qt::Key_Space), takeRow_), &QShortcut::activated, this,
            take);
}

void TransitionControls::refresh() {
    // Stays in force until the function returns; without it setChecked() would call
    // setStudioMode() again from inside a switcher signal.
    const QSignalBlocker block(studioMode_);
    studioMode_->setChecked(switcher_.studioMode());
    {
        const QSignalBlocker blockPicker(picker_);
        // A deleted custom stays selected on the switcher; then no entry matches.
        picker_->setCurrentIndex(
            picker_->findData(QString::fromStdString(selectionToken(switcher_))));
    }
    durationRow_->setVisible(showsDurationRow(switcher_));
    {
        const QSignalBlocker blockSlider(durationSlider_);
        // Rounding matters because 0.29 * 100 comes out just under 29 and would be cut to 28. A
        // duration outside the slider's range stops at its end, so 3 seconds shows as 200, and the
        // blocked signal keeps that limit from being written back to the switcher.
        durationSlider_->setValue(
            static_cast<int>(std::lround(switcher_.transitionDuration() * kSliderScale)));
    }
    // Taken from the switcher and not from the slider, so it shows the real duration even where
    // the slider stops short; 0.42 reads "0.4s".
    durationText_->setText(QString::asprintf("%.1fs", switcher_.transitionDuration()));
    // Compares the mode with the row's existence, so repeated refreshes in the same mode leave the
    // row and its buttons alone.
    if (switcher_.studioMode() && !takeRow_) {
        buildTakeRow();
    } else if (!switcher_.studioMode() && takeRow_) {
        // Deleting the row also takes it out of the layout and clears the three QPointers, which
        // is what lets the tests on takeRow_ and take_ work afterwards.
        delete takeRow_;
    }
    if (take_) {
        take_->setEnabled(!switcher_.isTransitioning());
    }
    // Only whether any still exists matters here, so no chosen source is passed. Without stills
    // both the BRB button and its menu are hidden, and only the punch to black remains.
    const bool hasStills = !stillMenuEntries(studio_.library.sources(), std::nullopt).empty();
    brb_->setVisible(hasStills);
    stills_->setVisible(hasStills);
    brb_->setText(brbLabel(switcher_.brbActive()));
    if (switcher_.brbActive())
        setTextColor(*brb_, themeColor(ThemeColor::red));
    else
        setForeground(*brb_, Foreground::primary);
}

}  // namespace qm
