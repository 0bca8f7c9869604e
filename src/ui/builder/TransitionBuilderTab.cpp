/*
 * Builds the builder's widgets once and from then on redraws them from the controller and the
 * draft. User input leaves through widget signals as controller calls, and the change signals of
 * the draft, the stores and the controller come back to refresh, which copies the current state
 * into the widgets. The tab keeps no editing state of its own; its ID lists just tell whether the
 * chips and sound rows still match the draft. The widgets have to exist before the signals are
 * connected and the first refresh runs, since refresh writes to them without null checks.
 */
#include "ui/builder/TransitionBuilderTab.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "media/SFXStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionDraft.h"
#include "switcher/TransitionStore.h"
#include "ui/builder/BuilderChip.h"
#include "ui/builder/BuilderFormat.h"
#include "ui/builder/BuilderSoundRow.h"
#include "ui/builder/TransitionBuilderController.h"
#include "ui/builder/WrappingRow.h"
#include "ui/kit/ContinuousSlider.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

const char* const kLibraryHint =
    "Add layers from the LIBRARY on the left: click any existing asset to add it, or use the "
    "library's ＋ menu for new text, 3D text, shapes, or media. Each layer animates through its "
    "own stages; together they make the move (bar flies in from the left, text pops in on top).";
const char* const kOwnershipHint =
    "The builder owns TIMING (stages, hold, travel, cut); everything about the layer's look — "
    "size, position, rotation, opacity, crop, keying, corners — is edited on the stage or in the "
    "right inspector and saves into the selected stage. Stagger entrances with the first stage's "
    "Hold.";
const char* const kHoldTip =
    "Deck-fired graphics park at this stage until dismissed — animate in, HOLD, animate out (the "
    "lower-third pattern). One hold per transition. (Not on the last stage — there's nothing left "
    "to play out.)";
const char* const kMatchTip =
    "Match the previous stage — this stage becomes an exact copy (transform, crop, keying, 3D "
    "pose), ready to modify from there";
const char* const kAddSoundTip =
    "Attach a soundboard item — each gets its own start time, volume, and fades. Stagger start "
    "times to layer sounds (overlapping ones cut each other off).";

constexpr int kSymbolSize = 16;
// Fixed widths keep the sliders of different rows in line and stop them from shifting when a
// value's text gets longer.
constexpr int kLabelWidth = 70;
constexpr int kValueWidth = 48;

// The literals hold characters outside ASCII, such as long dashes and the wide plus sign, so they
// have to be decoded as UTF-8.
QString utf8(const char* text) { return QString::fromUtf8(text); }

// Creating the layout with `widget` as its parent installs it there, so the widget must not have a
// layout yet; it owns the row afterwards.
QHBoxLayout* rowOf(QWidget* widget, int spacing) {
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLabel* symbolLabel(const char* symbol, const QColor& color, int size = kSymbolSize) {
    auto* label = new QLabel;
    label->setPixmap(symbolPixmap(symbol, size, color, label->devicePixelRatioF()));
    return label;
}

QLabel* styledLabel(const QString& text, const QFont& font, Foreground style) {
    auto* label = makePlainLabel(text);
    label->setFont(font);
    setForeground(*label, style);
    return label;
}

QFrame* verticalDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(16);
    setForeground(*line, Foreground::tertiary);
    return line;
}

QToolButton* borderlessButton(const char* symbol) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setAutoRaise(true);
    return button;
}

// A chip or row may be the sender of the change that remakes it.
void discard(QWidget* widget) {
    // Hiding takes the widget off the screen at once, while deleteLater puts off its end until
    // control is back in the event loop. A plain delete could destroy a chip in the middle of its
    // own clicked signal.
    widget->hide();
    widget->deleteLater();
}

QPushButton* smallButton(const QString& text) {
    auto* button = new QPushButton(text);
    // Inside a dialog, an auto-default button could be triggered by Enter pressed in another
    // field, such as the name.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TransitionBuilderTab::TransitionBuilderTab(BuilderServices services, TransitionStore& store,
                                           TransitionDraft& draft, SwitcherEngine& stage,
                                           QWidget* parent)
    : QWidget(parent) {
    // `services` is moved from here on, so the code below reaches it through
    // controller_->services(). The controller is a child of the tab, and Qt deletes it along with
    // the tab.
    controller_ = new TransitionBuilderController(std::move(services), store, draft, stage, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(makeHeader());
    saveError_ = makePlainLabel(QString());
    saveError_->setWordWrap(true);
    saveError_->setFont(Font::helpText());
    setTextColor(*saveError_, themeColor(ThemeColor::red));
    column->addWidget(saveError_);
    hint_ = new HelpText(utf8(kLibraryHint));
    column->addWidget(hint_);
    column->addWidget(makeBody());
    column->addStretch(1);

    // One edit may set off refresh several times, through the draft and the controller alike. It
    // copies state into the widgets, so a repeated run ends with the same picture.
    connect(&draft, &TransitionDraft::changed, this, &TransitionBuilderTab::refresh);
    connect(&store, &TransitionStore::transitionsChanged, this, &TransitionBuilderTab::refresh);
    connect(&controller_->services().sounds, &SFXStore::soundsChanged, this,
            &TransitionBuilderTab::refresh);
    connect(controller_, &TransitionBuilderController::viewStateChanged, this,
            &TransitionBuilderTab::refresh);
    // A source's name and symbol appear on the layer chips, so a change of sources needs no full
    // refresh.
    controller_->services().onSourcesChanged(this, [this] { refreshLayerChips(); });
    refresh();
}

TransitionBuilderTab::~TransitionBuilderTab() = default;

void TransitionBuilderTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns. Passing those on would move the selection back to the first track in the middle of
    // editing.
    if (!event->spontaneous()) controller_->appear();
}

void TransitionBuilderTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The counterpart of showEvent: minimising the window keeps the 3D text poses held, while
    // hiding the tab inside the application releases them.
    if (!event->spontaneous()) controller_->disappear();
}

// --- building --------------------------------------------------------------------------------

QWidget* TransitionBuilderTab::makeHeader() {
    auto* lead = new QWidget;
    auto* row = rowOf(lead, 8);
    row->addWidget(symbolLabel("wand.and.rays", themeColor(ThemeColor::purple)));
    auto* title = new QLabel(QStringLiteral("Transition Builder"));
    title->setFont(Font::sectionTitle());
    row->addWidget(title);
    auto* chips = new QWidget;
    layerChipRow_ = rowOf(chips, 4);
    removeLayer_ = borderlessButton("minus.circle");
    removeLayer_->setToolTip(QStringLiteral("Remove the selected layer from this transition"));
    connect(removeLayer_, &QToolButton::clicked, this,
            [this] { controller_->removeSelectedLayer(); });
    // The remove button goes in first and refreshLayerChips inserts the chips at positions from 0
    // up, so the button stays behind them.
    layerChipRow_->addWidget(removeLayer_);
    row->addWidget(chips);
    row->addStretch(1);

    auto* trail = new QWidget;
    row = rowOf(trail, 8);
    new_ = smallButton(QStringLiteral("New"));
    connect(new_, &QPushButton::clicked, this, [this] { controller_->newTransition(); });
    row->addWidget(new_);
    presets_ = new QToolButton;
    presets_->setText(QStringLiteral("Presets"));
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setFixedWidth(90);
    presets_->setToolTip(QStringLiteral("Apply a canned move to the SELECTED layer"));
    presets_->setMenu(new QMenu(presets_));
    fillPresetMenu();
    row->addWidget(presets_);
    row->addWidget(verticalDivider());
    preview_ = smallButton(QStringLiteral("Preview"));
    preview_->setIcon(symbolIcon("play.circle"));
    connect(preview_, &QPushButton::clicked, this, [this] { controller_->preview(); });
    row->addWidget(preview_);
    row->addStretch(1);
    auto* naming = new QWidget;
    row = rowOf(naming, 8);
    name_ = new QLineEdit;
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setFixedWidth(130);
    // textEdited fires for typing but not for setText, so the name that refreshHeader writes
    // doesn't come back here as an edit.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_->setName(text.toStdString()); });
    row->addWidget(name_);
    save_ = smallButton(QStringLiteral("Save"));
    save_->setDefault(false);
    {
        // palette() gives a const reference, so a copy is changed and set back; the button's other
        // colour roles stay as they were.
        QPalette palette = save_->palette();
        palette.setColor(QPalette::Button, themeColor(ThemeColor::accent));
        save_->setPalette(palette);
    }
    connect(save_, &QPushButton::clicked, this, [this] { controller_->save(); });
    row->addWidget(save_);
    row->addStretch(1);
    // `row` has been pointed at three holders in turn by now. The inner WrappingRow pairs the
    // buttons with the name field, and the outer one pairs the title and layer chips with that.
    return new WrappingRow(lead, new WrappingRow(trail, naming, 8, WrappingRow::Grow::trail), 8);
}

void TransitionBuilderTab::fillPresetMenu() {
    QMenu* menu = presets_->menu();
    for (const PresetSection& section : movePresetSections()) {
        menu->addSection(menuText(QString::fromStdString(section.title)));
        for (const MovePreset& preset : section.presets) {
            // The action keeps a pointer into the list from movePresetSections and not a copy, so
            // that list has to stay alive and unchanged as long as the menu exists.
            const auto* rows = &preset.rows;
            menu->addAction(menuText(QString::fromStdString(preset.name)), this,
                            [this, rows] { controller_->applyPreset(*rows); });
        }
    }
}

QWidget* TransitionBuilderTab::makeBody() {
    // refresh hides this widget as a whole while the draft has no tracks, so the rows inside need
    // no appearance of their own for an empty draft.
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* headerLine = new QWidget;
    auto* headerRow = rowOf(headerLine, 8);
    headerRow->addWidget(
        styledLabel(QStringLiteral("Stages"), Font::bodyText(), Foreground::secondary));
    stageHeader_ = styledLabel(QString(), Font::helpText(), Foreground::tertiary);
    headerRow->addWidget(stageHeader_);
    headerRow->addStretch(1);
    column->addWidget(headerLine);
    column->addWidget(makeStageStrip());
    column->addWidget(makeScrubRow());
    column->addWidget(makeTimingRow());
    column->addWidget(makeTurnRow());
    column->addWidget(makeLengthRow());

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    setForeground(*divider, Foreground::tertiary);
    // The spacer works out at 2 − 10 = −8 and offsets the column's own spacing of 10, which brings
    // the divider closer to its neighbours.
    column->addSpacing(2 - column->spacing());
    column->addWidget(divider);
    column->addSpacing(2 - column->spacing());
    column->addWidget(makeSoundsHeader());
    // Sound rows get a column of their own, so refreshSounds can append to it without landing
    // below the ownership hint.
    auto* sounds = new QWidget;
    soundColumn_ = new QVBoxLayout(sounds);
    soundColumn_->setContentsMargins(0, 0, 0, 0);
    soundColumn_->setSpacing(10);
    column->addWidget(sounds);
    auto* ownership = styledLabel(utf8(kOwnershipHint), Font::helpText(), Foreground::tertiary);
    ownership->setWordWrap(true);
    column->addWidget(ownership);
    return body_;
}

QWidget* TransitionBuilderTab::makeStageStrip() {
    auto* strip = new QWidget;
    auto* row = rowOf(strip, 6);
    auto* chips = new QWidget;
    // The chips have an inner row to themselves, so refreshStageStrip can append new ones and they
    // still come before the add, remove and match buttons.
    stageChipRow_ = rowOf(chips, 6);
    row->addWidget(chips);
    addStage_ = borderlessButton("plus.circle");
    connect(addStage_, &QToolButton::clicked, this, [this] { controller_->insertStage(); });
    row->addWidget(addStage_);
    removeStage_ = borderlessButton("minus.circle");
    connect(removeStage_, &QToolButton::clicked, this,
            [this] { controller_->removeSelectedStage(); });
    row->addWidget(removeStage_);
    match_ = borderlessButton("equal.circle");
    match_->setToolTip(utf8(kMatchTip));
    connect(match_, &QToolButton::clicked, this, [this] { controller_->matchPreviousStage(); });
    row->addWidget(match_);
    auto* hold = new QWidget;
    row = rowOf(hold, 6);
    row->addWidget(verticalDivider());
    holdHere_ = new QCheckBox(QStringLiteral("Hold here"));
    holdHere_->setFont(Font::bodyText());
    holdHere_->setToolTip(utf8(kHoldTip));
    // `clicked` reports the user's action alone. With `toggled`, the setChecked call in
    // refreshStageStrip would count as input too and could rewrite the hold during a refresh.
    connect(holdHere_, &QCheckBox::clicked, this,
            [this](bool on) { controller_->setHoldHere(on); });
    row->addWidget(holdHere_);
    row->addStretch(1);
    return new WrappingRow(strip, hold, 6, WrappingRow::Grow::trail);
}

QWidget* TransitionBuilderTab::makeScrubRow() {
    auto* scrub = new QWidget;
    auto* row = rowOf(scrub, 8);
    scrubSymbol_ = new QLabel;
    row->addWidget(scrubSymbol_);
    auto* label = new QLabel(QStringLiteral("Scrub"));
    label->setFont(Font::bodyText());
    label->setFixedWidth(54);
    row->addWidget(label);
    // The slider works in fractions of the transition and not in seconds; refreshStageStrip
    // multiplies by the total duration for the label.
    scrub_ = new ContinuousSlider(0, 1);
    connect(scrub_, &ContinuousSlider::moved, this, [this](double v) { controller_->scrubTo(v); });
    row->addWidget(scrub_, 1);
    scrubTime_ = new QLabel;
    scrubTime_->setFont(Font::bodyText());
    scrubTime_->setFixedWidth(kValueWidth);
    scrubTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(scrubTime_);
    edit_ = smallButton(QStringLiteral("Edit"));
    edit_->setIcon(symbolIcon("xmark.circle"));
    edit_->setToolTip(QStringLiteral("Back to editing — the stage shows the selected stage again"));
    connect(edit_, &QPushButton::clicked, this, [this] { controller_->endScrub(); });
    row->addWidget(edit_);
    return scrub;
}

// Hands the new slider and value label back through the two reference parameters, so a caller can
// connect to them once the call has returned. The widgets themselves belong to the returned
// holder.
QWidget* TransitionBuilderTab::sliderRow(const char* label, double min, double max,
                                         ContinuousSlider*& slider, QLabel*& value) {
    auto* holder = new QWidget;
    auto* row = rowOf(holder, 6);
    auto* name = new QLabel(utf8(label));
    name->setFont(Font::bodyText());
    name->setFixedWidth(kLabelWidth);
    row->addWidget(name);
    slider = new ContinuousSlider(min, max);
    slider->setMinimumWidth(60);
    row->addWidget(slider, 1);
    value = new QLabel;
    value->setFont(Font::bodyText());
    value->setFixedWidth(kValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    return holder;
}

QWidget* TransitionBuilderTab::makeTimingRow() {
    QWidget* holdRow =
        sliderRow("Hold", 0, TransitionBuilderController::kMaxHold, hold_, holdText_);
    auto* next = new QWidget;
    auto* row = rowOf(next, 0);
    toNextRow_ =
        sliderRow("To next", 0, TransitionBuilderController::kMaxToNext, toNext_, toNextText_);
    row->addWidget(toNextRow_, 1);
    // On the last stage this empty widget takes the place of "To next" with the same stretch, so
    // the Hold slider beside it keeps its share of the row. refreshSliders shows one of the two at
    // a time.
    toNextSpace_ = new QWidget;
    row->addWidget(toNextSpace_, 1);
    connect(hold_, &ContinuousSlider::moved, this,
            [this](double v) { controller_->setSelectedHold(v); });
    connect(toNext_, &ContinuousSlider::moved, this,
            [this](double v) { controller_->setSelectedToNext(v); });
    return new WrappingRow(holdRow, next, 20, WrappingRow::Grow::both);
}

QWidget* TransitionBuilderTab::makeTurnRow() {
    // Both sliderRow calls finish before the WrappingRow is made, so yaw_ and pitch_ are set when
    // the connections below use them. Turn reaches 180 degrees either way, tilt 90.
    turnRow_ = new WrappingRow(sliderRow("3D turn", -180, 180, yaw_, yawText_),
                               sliderRow("3D tilt", -90, 90, pitch_, pitchText_), 20,
                               WrappingRow::Grow::both);
    connect(yaw_, &ContinuousSlider::moved, this,
            [this](double v) { controller_->setSelectedYaw(v); });
    connect(pitch_, &ContinuousSlider::moved, this,
            [this](double v) { controller_->setSelectedPitch(v); });
    return turnRow_;
}

QWidget* TransitionBuilderTab::makeLengthRow() {
    auto* length = new QWidget;
    auto* row = rowOf(length, 16);
    total_ = new QLabel;
    total_->setFont(Font::bodyText());
    total_->setToolTip(QStringLiteral("The slowest layer sets the length"));
    row->addWidget(total_);
    auto* cutAt = new QLabel(QStringLiteral("Cut at"));
    cutAt->setFont(Font::bodyText());
    row->addWidget(cutAt);
    // The cut point is a fraction of the total length, so the moment it stands for shifts when
    // stages make the transition longer or shorter.
    cut_ = new ContinuousSlider(0, 1);
    cut_->setMaximumWidth(260);
    connect(cut_, &ContinuousSlider::moved, this,
            [this](double v) { controller_->setCutPoint(v); });
    row->addWidget(cut_, 1);
    cutText_ = new QLabel;
    cutText_->setFont(Font::bodyText());
    row->addWidget(cutText_);
    row->addStretch(1);
    return length;
}

QWidget* TransitionBuilderTab::makeSoundsHeader() {
    auto* header = new QWidget;
    auto* row = rowOf(header, 8);
    row->addWidget(symbolLabel("speaker.wave.2", foregroundColor(Foreground::secondary), 12));
    row->addWidget(styledLabel(QStringLiteral("Audio"), Font::bodyText(), Foreground::secondary));
    addSound_ = borderlessButton("plus.circle");
    addSound_->setPopupMode(QToolButton::InstantPopup);
    addSound_->setToolTip(utf8(kAddSoundTip));
    addSound_->setMenu(new QMenu(addSound_));
    // Refilled whenever the menu is about to open, so it shows the library as it is then and
    // soundsChanged doesn't have to rebuild it.
    connect(addSound_->menu(), &QMenu::aboutToShow, this, &TransitionBuilderTab::fillAddSoundMenu);
    fillAddSoundMenu();
    row->addWidget(addSound_);
    silent_ = styledLabel(QStringLiteral("No sounds — silent transition."), Font::helpText(),
                          Foreground::tertiary);
    row->addWidget(silent_);
    row->addStretch(1);
    return header;
}

void TransitionBuilderTab::fillAddSoundMenu() {
    QMenu* menu = addSound_->menu();
    // Also deletes the actions the menu owns, together with the item copies their lambdas hold.
    menu->clear();
    const auto& library = controller_->services().sounds.sounds();
    if (library.empty()) {
        // The entry is disabled because it just explains why there is nothing to choose.
        menu->addAction(QStringLiteral("Soundboard is empty — make whooshes in Create → Audio"))
            ->setEnabled(false);
        return;
    }
    for (const SFXItem& item : library) {
        // The action holds a copy because `item` refers into the store's list, which may change
        // before the action is triggered.
        const SFXItem copy = item;
        menu->addAction(menuText(QString::fromStdString(item.name)), this,
                        [this, copy] { controller_->addSound(copy); });
    }
}

// --- refreshing ------------------------------------------------------------------------------

void TransitionBuilderTab::refresh() {
    // The header and layer chips come before the empty check, since they still have to drop old
    // chips and disable buttons when the last track goes. The functions after the check
    // dereference selectedTrack(), which is null for an empty draft.
    refreshHeader();
    refreshLayerChips();
    const bool empty = controller_->draft().tracks().empty();
    hint_->setVisible(empty);
    body_->setVisible(!empty);
    if (empty) return;
    refreshStageStrip();
    refreshSliders();
    refreshSounds();
}

void TransitionBuilderTab::refreshHeader() {
    const TransitionDraft& draft = controller_->draft();
    const bool hasTracks = !draft.tracks().empty();
    presets_->setEnabled(hasTracks);
    preview_->setEnabled(hasTracks);
    const QString name = QString::fromStdString(draft.name());
    // Setting the text moves the cursor to the end, so the field is written only when it differs.
    // While the user types in the middle of a name, the draft already matches and the cursor stays
    // put.
    if (name_->text() != name) name_->setText(name);
    // With an editing ID set, save writes to that transition's ID again, and the button says so.
    save_->setText(draft.editingID() ? QStringLiteral("Update") : QStringLiteral("Save"));
    save_->setEnabled(controller_->canSave());
    const auto& error = controller_->saveError();
    saveError_->setVisible(error.has_value());
    saveError_->setText(error ? QString::fromStdString(*error) : QString());
}

void TransitionBuilderTab::refreshLayerChips() {
    const auto& tracks = controller_->draft().tracks();
    std::vector<Uuid> ids;
    for (const auto& track : tracks) ids.push_back(track.id);
    // Chips are remade only when the track IDs change in number or order; a new selection, symbol
    // or name is written to the chips already there. A click that just selects a layer therefore
    // leaves the chip alive.
    if (ids != layerChipIDs_) {
        for (BuilderChip* chip : layerChips_) discard(chip);
        layerChips_.clear();
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            auto* chip = new BuilderChip({}, false);
            const Uuid id = tracks[i].id;
            connect(chip, &BuilderChip::clicked, this,
                    [this, id] { controller_->selectLayer(id); });
            // Position i puts the chip before the remove button and before discarded chips that
            // are still in this row waiting for deletion.
            layerChipRow_->insertWidget(static_cast<int>(i), chip);
            layerChips_.push_back(chip);
        }
        layerChipIDs_ = std::move(ids);
    }
    const auto& services = controller_->services();
    const std::size_t selected = controller_->selectedTrackIndex();
    // Indexing layerChips_ by track position relies on the block above, which leaves one chip per
    // track in the same order.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        BuilderChip::Face face;
        face.leadingSymbol = services.sourceSymbol(tracks[i].sourceID);
        face.title = countText(static_cast<long long>(i + 1));
        if (face.leadingSymbol != layerChips_[i]->face().leadingSymbol ||
            face.title != layerChips_[i]->face().title)
            layerChips_[i]->setFace(face);
        layerChips_[i]->setSelected(i == selected);
        layerChips_[i]->setToolTip(
            plainToolTip(QString::fromStdString(services.displayName(tracks[i].sourceID))));
    }
    // With one layer left the button disappears, so the draft can't be emptied from here; New does
    // that.
    removeLayer_->setVisible(tracks.size() >= 2);
}

void TransitionBuilderTab::refreshStageStrip() {
    const BuilderTrack& track = *controller_->selectedTrack();
    const TransitionDraft& draft = controller_->draft();
    const std::size_t stageIndex = controller_->selectedStageIndex();
    // Both positions are counted from 1 for display: track index 0 with stage index 1 of three
    // reads "layer 1, stage 2 of 3".
    stageHeader_->setText(
        QStringLiteral("layer ") +
        countText(static_cast<long long>(controller_->selectedTrackIndex() + 1)) +
        QStringLiteral(", stage ") + countText(static_cast<long long>(stageIndex + 1)) +
        QStringLiteral(" of ") + countText(static_cast<long long>(track.stages.size())) +
        QStringLiteral(" — sliders below apply to it"));
    std::vector<Uuid> ids;
    for (const auto& stage : track.stages) ids.push_back(stage.id);
    // Another layer has other stage IDs, so switching layers remakes the chips just as inserting,
    // removing or applying a preset does. Selecting a stage doesn't.
    if (ids != stageChipIDs_) {
        for (BuilderChip* chip : stageChips_) discard(chip);
        stageChips_.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* chip = new BuilderChip({}, true);
            const Uuid id = ids[i];
            connect(chip, &BuilderChip::clicked, this,
                    [this, id] { controller_->selectStage(id); });
            stageChipRow_->addWidget(chip);
            stageChips_.push_back(chip);
        }
        stageChipIDs_ = std::move(ids);
    }
    for (std::size_t i = 0; i < track.stages.size(); ++i) {
        const BuilderStage& stage = track.stages[i];
        BuilderChip::Face face;
        face.title = countText(static_cast<long long>(i + 1));
        face.boldTitle = true;
        if (draft.holdTrackID() == track.id && draft.holdStageID() == stage.id)
            face.trailingSymbol = "pause.fill";
        face.subtitle = seconds1(track.startTime(i));
        const BuilderChip::Face& shown = stageChips_[i]->face();
        if (shown.title != face.title || shown.trailingSymbol != face.trailingSymbol ||
            shown.subtitle != face.subtitle)
            stageChips_[i]->setFace(face);
        stageChips_[i]->setSelected(track.selectedStageID == stage.id);
    }
    // These follow the limits that insertStage and removeSelectedStage apply themselves: adding is
    // off at 8 stages, and the remove button is gone at 2.
    addStage_->setEnabled(track.stages.size() < TransitionBuilderController::kMaxStages);
    removeStage_->setVisible(track.stages.size() > TransitionBuilderController::kMinStages);
    match_->setEnabled(stageIndex != 0);
    holdHere_->setChecked(controller_->holdHere());
    holdHere_->setEnabled(controller_->holdHereEnabled());

    const bool scrubbing = controller_->isScrubbing();
    // Drawn again at each refresh, which picks up both the scrubbing colour and the tab's present
    // pixel ratio.
    scrubSymbol_->setPixmap(symbolPixmap(
        "film.stack", 12,
        scrubbing ? themeColor(ThemeColor::teal) : foregroundColor(Foreground::secondary),
        devicePixelRatioF()));
    scrub_->showValue(controller_->scrubPos());
    // The position is a fraction, so 0.5 in a transition of 2.4 seconds comes to 1.2 seconds.
    scrubTime_->setText(seconds2(controller_->scrubPos() * draft.totalDuration()));
    edit_->setVisible(scrubbing);
}

void TransitionBuilderTab::refreshSliders() {
    const TransitionDraft& draft = controller_->draft();
    const BuilderTrack& track = *controller_->selectedTrack();
    const BuilderStage* stage = controller_->selectedStage();
    // A track without stages shows the values of a default BuilderStage, which spares the lines
    // below a null check.
    const BuilderStage shown = stage ? *stage : BuilderStage{};
    hold_->showValue(shown.hold);
    holdText_->setText(seconds1(shown.hold));
    // The last stage has no next one to travel to, so its slider gives way to the spacer. With two
    // stages, index 1 gives 2 >= 2.
    const bool last = controller_->selectedStageIndex() + 1 >= track.stages.size();
    toNextRow_->setVisible(!last);
    toNextSpace_->setVisible(last);
    toNext_->showValue(shown.toNext);
    toNextText_->setText(seconds1(shown.toNext));
    turnRow_->setVisible(controller_->selectedTrackIsText3D());
    yaw_->showValue(shown.k.yawDeg);
    yawText_->setText(truncatedDegrees(shown.k.yawDeg));
    pitch_->showValue(shown.k.pitchDeg);
    pitchText_->setText(truncatedDegrees(shown.k.pitchDeg));
    const double total = draft.totalDuration();
    total_->setText(QStringLiteral("Total ") + seconds1(total));
    cut_->showValue(draft.cutPoint());
    // Shown in seconds although the slider holds a fraction: a cut point of 0.25 in 4 seconds
    // comes to 1 second.
    cutText_->setText(seconds1(draft.cutPoint() * total));
}

void TransitionBuilderTab::refreshSounds() {
    const auto& sounds = controller_->draft().sounds();
    silent_->setVisible(sounds.empty());
    std::vector<Uuid> ids;
    for (const auto& sound : sounds) ids.push_back(sound.id);
    // Rows are remade when entries are added, removed or reordered. For a change inside an entry
    // they stay and are updated in place, so a control in use isn't destroyed under the pointer.
    if (ids != soundRowIDs_) {
        for (BuilderSoundRow* row : soundRows_) discard(row);
        soundRows_.clear();
        for (const auto& sound : sounds) {
            auto* row = new BuilderSoundRow(*controller_, sound);
            soundColumn_->addWidget(row);
            soundRows_.push_back(row);
        }
        soundRowIDs_ = std::move(ids);
        // The new rows were just built from their entries, so the update loop below has nothing to
        // add.
        return;
    }
    for (std::size_t i = 0; i < sounds.size(); ++i) soundRows_[i]->refresh(sounds[i]);
}

}  // namespace qm
