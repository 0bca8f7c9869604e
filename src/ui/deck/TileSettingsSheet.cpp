/*
 * Builds the settings dialog for one tile and keeps its widgets and a draft in step. The
 * constructor seeds the widgets from the draft; after that small handlers write user input to the
 * draft, and the refresh methods derive visibility, highlighting and text from the draft and the
 * recording state. The deck's tile is left alone until save() merges the draft into the tile copy
 * taken at opening and passes it to the deck store. Two action kinds get an extra section: a
 * layout tile picks a transition, a graphic tile can open a cue editor or leave for the canvas.
 */
#include "ui/deck/TileSettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/CueController.h"
#include "control/deck/DeckStore.h"
#include "control/hotkeys/HotkeyManager.h"
#include "media/FireGraphicStore.h"
#include "switcher/TransitionStore.h"
#include "ui/deck/KeyCaptureField.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/ColourWell.h"
#include "ui/kit/DialogButtons.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

using Case = DeckAction::Case;

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = Font::bodyText();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setForeground(*line, Foreground::tertiary);
    return line;
}

// The entry for n sits at index n - 1. The clamp turns 12 into 8, index 7, because an index past
// the end would leave the picker with no selection.
QComboBox* cellPicker(int value) {
    auto* picker = new QComboBox;
    for (int n = 1; n <= 8; ++n) picker->addItem(QString::number(n), n);
    picker->setCurrentIndex(std::clamp(value, 1, 8) - 1);
    picker->setFixedWidth(64);
    return picker;
}

QString symbolButtonStyle(bool chosen) {
    return chosen ? QStringLiteral(
                        "QToolButton{border:none;border-radius:6px;"
                        "background:rgba(10,132,255,77);}")
                  : QStringLiteral(
                        "QToolButton{border:none;border-radius:6px;"
                        "background:rgba(0,0,0,38);}");
}

}  // namespace

// `draft_` is built from the member `original_`, not from the parameter, which has been moved from
// by then. The alias, size, label and colour widgets get their values before their signals are
// connected, so seeding them does not run the handlers; the refresh calls at the end need the
// widgets to exist and set what depends on the draft as a whole.
TileSettingsSheet::TileSettingsSheet(DeckServices services, DeckTile original,
                                     std::string realTitle, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      original_(std::move(original)),
      realTitle_(std::move(realTitle)),
      draft_(draftOf(original_)) {
    setWindowTitle(QStringLiteral("Tile settings"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("TileSettingsSheet"));
    setFixedWidth(kWidth);
    const QString real = QString::fromStdString(realTitle_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Tile settings"));
    title->setFont(Font::sectionTitle());
    column->addWidget(title);
    auto* subtitle = new QHBoxLayout;
    subtitle->setSpacing(6);
    auto* target = new QLabel;
    target->setPixmap(symbolPixmap("target", 13, foregroundColor(Foreground::secondary)));
    subtitle->addWidget(target);
    auto* realLabel = makePlainLabel(real);
    setForeground(*realLabel, Foreground::secondary);
    subtitle->addWidget(realLabel, 1);
    column->addLayout(subtitle);

    auto* form = new QGridLayout;
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(10);
    auto addRow = [&](int row, const char* name, QLayout* controls) {
        auto* label = new QLabel(QString::fromUtf8(name));
        form->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addLayout(controls, row, 1);
    };
    alias_ = new QLineEdit(QString::fromStdString(draft_.alias));
    alias_->setPlaceholderText(real);
    auto* aliasRow = new QHBoxLayout;
    aliasRow->addWidget(alias_);
    addRow(0, "Alias", aliasRow);
    cellW_ = cellPicker(draft_.cellW);
    cellH_ = cellPicker(draft_.cellH);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    sizeRow->addWidget(cellW_);
    auto* times = new QLabel(QStringLiteral("×"));
    setForeground(*times, Foreground::secondary);
    sizeRow->addWidget(times);
    sizeRow->addWidget(cellH_);
    auto* cellsNote = new QLabel(QStringLiteral("cells (w × h)"));
    cellsNote->setFont(Font::detailText());
    setForeground(*cellsNote, Foreground::secondary);
    sizeRow->addWidget(cellsNote);
    sizeRow->addStretch(1);
    addRow(1, "Size", sizeRow);
    showLabel_ = new QCheckBox(QStringLiteral("Show the text label"));
    showLabel_->setChecked(!draft_.hideLabel);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(showLabel_);
    labelRow->addStretch(1);
    addRow(2, "Label", labelRow);
    useColor_ = new QCheckBox(QStringLiteral("Custom"));
    useColor_->setChecked(draft_.useColor);
    colorWell_ = new ColourWell(QString(), false, themeColor(ThemeColor::blue));
    colorWell_->setColor(draft_.color);
    colorWell_->setEnabled(draft_.useColor);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(useColor_);
    colorRow->addWidget(colorWell_);
    colorRow->addStretch(1);
    addRow(3, "Color", colorRow);
    form->setColumnStretch(1, 1);
    column->addLayout(form);

    singleHint_ = new HelpText(
        QStringLiteral("1×1 tiles are icon-only — the full name stays in the tooltip."));
    column->addWidget(singleHint_);
    column->addWidget(caption(QStringLiteral("Icon")));
    column->addWidget(makeIconGrid());
    iconNote_ = new HelpText(QString());
    column->addWidget(iconNote_);
    column->addWidget(divider());

    auto* hotkeyRow = new QHBoxLayout;
    hotkeyRow->setSpacing(8);
    hotkeyRow->addWidget(caption(QStringLiteral("Hotkey")));
    hotkeyText_ = new QLabel;
    // Plain text, because QLabel's automatic detection could take a key name with markup
    // characters for rich text.
    hotkeyText_->setTextFormat(Qt::PlainText);
    QFont mono = Font::bodyText();
    mono.setFamily(QStringLiteral("Noto Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    hotkeyText_->setFont(mono);
    hotkeyText_->setStyleSheet(
        QStringLiteral("QLabel{background:rgba(0,0,0,51);border-radius:6px;padding:3px 8px;}"));
    hotkeyRow->addWidget(hotkeyText_);
    record_ = new QPushButton(QStringLiteral("Record"));
    // Push buttons in a QDialog are auto-default, so without this Return could press Record
    // instead of the dialog's default button.
    record_->setAutoDefault(false);
    hotkeyRow->addWidget(record_);
    clear_ = new QPushButton(QStringLiteral("Clear"));
    clear_->setAutoDefault(false);
    hotkeyRow->addWidget(clear_);
    // The first callback looks a combination up in the hotkey manager, the second passes the key
    // with its verdict to captured(). Both hold `this`, so the field must not outlive the sheet;
    // the layout makes it a child of it.
    capture_ = new KeyCaptureField(
        services_.mainQueue,
        [this](KeyCombination combination) { return services_.hotkeys.availability(combination); },
        [this](const CapturedKey& key) { captured(key); });
    capture_->hide();
    hotkeyRow->addWidget(capture_);
    hotkeyRow->addStretch(1);
    column->addLayout(hotkeyRow);
    refusal_ = new QLabel;
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setWordWrap(true);
    refusal_->setFont(Font::detailText());
    setTextColor(*refusal_, themeColor(ThemeColor::orange));
    column->addWidget(refusal_);

    if (original_.action.kind == Case::loadLayout) {
        column->addWidget(divider());
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(caption(QStringLiteral("Transition")));
        transition_ = new QComboBox;
        transition_->setMaximumWidth(220);
        transition_->addItem(QStringLiteral("Scene default"), QString());
        // -1 selects nothing and stays when the stored ID matches no listed transition; the draft
        // then keeps that ID until the user picks an entry. Entry 0 is the default, so a match on
        // the third custom transition, counted after it was added, gives 4 - 1 = 3.
        int current = draft_.takeTransitionID ? -1 : 0;
        for (const auto& custom : services_.deck.transitionStore.transitions()) {
            transition_->addItem(QString::fromStdString(custom.name),
                                 QString::fromStdString(custom.id.toString()));
            if (draft_.takeTransitionID && custom.id == *draft_.takeTransitionID)
                current = transition_->count() - 1;
        }
        transition_->setCurrentIndex(current);
        // activated fires for user choices, not for setCurrentIndex. The empty string under "Scene
        // default" becomes no ID.
        connect(transition_, &QComboBox::activated, this, [this](int index) {
            const QString id = transition_->itemData(index).toString();
            draft_.takeTransitionID = id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString());
        });
        row->addWidget(transition_);
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(new HelpText(QStringLiteral(
            "THIS tile's move — several tiles can load the same scene with different transitions "
            "(e.g. back to main cam via a cut, a wipe, or the FIFA stinger).")));
    }
    if (original_.action.kind == Case::fireGraphic) {
        column->addWidget(divider());
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(caption(QStringLiteral("Graphic")));
        editContent_ = new QPushButton(symbolIcon("pencil"), QStringLiteral("Edit content…"));
        editContent_->setToolTip(QStringLiteral("Change the text, duration and fire sound"));
        editContent_->setAutoDefault(false);
        editOnCanvas_ =
            new QPushButton(symbolIcon("sparkles.tv"), QStringLiteral("Edit on canvas"));
        editOnCanvas_->setToolTip(QStringLiteral(
            "Place it on Preview to redesign it in-frame — ✨ in the layer toolbar saves it back"));
        editOnCanvas_->setAutoDefault(false);
        row->addWidget(editContent_);
        row->addWidget(editOnCanvas_);
        row->addStretch(1);
        column->addLayout(row);
        connect(editContent_, &QPushButton::clicked, this, &TileSettingsSheet::openCueEditor);
        connect(editOnCanvas_, &QPushButton::clicked, this, &TileSettingsSheet::editOnCanvas);
    }

    save_ = addCancelAndConfirm(*column, *this, QStringLiteral("Save"));

    // textEdited reports typing, not setText. The text is kept raw here; savedTile trims it.
    connect(alias_, &QLineEdit::textEdited, this,
            [this](const QString& text) { draft_.alias = text.toStdString(); });
    // One handler serves both pickers and reads both, then updates the rules that hang on the
    // pair.
    auto sizeChanged = [this] {
        draft_.cellW = cellW_->currentData().toInt();
        draft_.cellH = cellH_->currentData().toInt();
        refreshSizeRules();
    };
    connect(cellW_, &QComboBox::currentIndexChanged, this, sizeChanged);
    connect(cellH_, &QComboBox::currentIndexChanged, this, sizeChanged);
    connect(showLabel_, &QCheckBox::toggled, this, [this](bool on) { draft_.hideLabel = !on; });
    connect(useColor_, &QCheckBox::toggled, this, [this](bool on) {
        draft_.useColor = on;
        colorWell_->setEnabled(on);
    });
    connect(colorWell_, &ColourWell::picked, this,
            [this](const QColor& color) { draft_.color = color; });
    connect(record_, &QPushButton::clicked, this, &TileSettingsSheet::startRecording);
    connect(clear_, &QPushButton::clicked, this, [this] {
        draft_.hotkey.reset();
        refreshHotkey();
    });
    connect(save_, &QPushButton::clicked, this, &TileSettingsSheet::save);
    refreshSizeRules();
    refreshIcons();
    refreshHotkey();
}

QWidget* TileSettingsSheet::makeIconGrid() {
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(108);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Kept visible so that the width subtracted from the grid's below is taken up however few rows
    // there are.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new AdaptiveGrid(34, 6);
    // Its width is known here; a grid laid out for a wider default would not shrink back.
    grid->setFixedWidth(kWidth - 2 * kMargin - scroll->verticalScrollBar()->sizeHint().width());
    std::vector<QWidget*> cells;
    for (const auto symbol : kTileIconChoices) {
        auto* button = new QToolButton;
        button->setFixedSize(30, 30);
        button->setIcon(symbolIcon(symbol));
        button->setIconSize({18, 18});
        // Without focus of their own the buttons leave the keyboard where it was, for instance in
        // the alias field.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QString::fromUtf8(symbol.data(), int(symbol.size())));
        // The symbol is captured as a view by value; it points at a string literal, so it is still
        // valid on a later click. A second click on the chosen icon empties the draft's symbol.
        connect(button, &QToolButton::clicked, this, [this, symbol] {
            draft_.symbol = toggledSymbol(draft_.symbol, symbol);
            refreshIcons();
        });
        icons_.emplace_back(symbol, button);
        cells.push_back(button);
    }
    grid->setCells(std::move(cells));
    scroll->setWidget(grid);
    return scroll;
}

// A linear search over the buttons makeIconGrid recorded; null for a symbol not among the choices.
QToolButton* TileSettingsSheet::iconButton(std::string_view symbol) const {
    for (const auto& [name, button] : icons_)
        if (name == symbol) return button;
    return nullptr;
}

// A 1×1 tile disables the label box but leaves hideLabel as it was, so the choice is back when the
// tile grows again. Showing or hiding the hint changes the height needed, hence adjustSize.
void TileSettingsSheet::refreshSizeRules() {
    const bool single = draft_.cellW == 1 && draft_.cellH == 1;
    singleHint_->setVisible(single);
    showLabel_->setEnabled(!single);
    adjustSize();
}

// Restyles all the buttons, since one click may both clear a highlight and set another. A symbol
// outside the grid's choices highlights none, yet the note still names it.
void TileSettingsSheet::refreshIcons() {
    for (const auto& [name, button] : icons_)
        button->setStyleSheet(symbolButtonStyle(name == draft_.symbol));
    iconNote_->setText(draft_.symbol.empty()
                           ? QStringLiteral("No custom icon — the action's default is used.")
                           : QStringLiteral("Custom icon: ") +
                                 QString::fromStdString(draft_.symbol));
}

// Shows the draft's key, the recording state and the last refusal together, so callers change
// those first and then call this. The sheet is resized because the refusal line comes and goes.
void TileSettingsSheet::refreshHotkey() {
    hotkeyText_->setText(draft_.hotkey ? QString::fromStdString(draft_.hotkey->display)
                                       : QStringLiteral("none"));
    record_->setText(recording_ ? QStringLiteral("Press keys…") : QStringLiteral("Record"));
    clear_->setVisible(draft_.hotkey.has_value());
    capture_->setVisible(recording_);
    refusal_->setText(refusalText_);
    refusal_->setVisible(!refusalText_.isEmpty());
    adjustSize();
}

void TileSettingsSheet::startRecording() {
    recording_ = true;
    refreshHotkey();
}

// A refused key changes nothing but the message: the draft keeps its former binding and recording
// goes on, so the user can try another. An accepted one replaces the binding, clears the message
// and ends recording.
void TileSettingsSheet::captured(const CapturedKey& key) {
    if (key.verdict != CaptureVerdict::accepted) {
        refusalText_ = refusalLine(key);
        refreshHotkey();
        return;
    }
    draft_.hotkey = key.binding;
    refusalText_.clear();
    recording_ = false;
    refreshHotkey();
}

// The merge starts from the tile as it was when the sheet opened. updateTile runs before accept(),
// so the store has been handed the new tile by the time the dialog reports acceptance.
void TileSettingsSheet::save() {
    services_.decks.updateTile(savedTile(original_, draft_));
    accept();
}

// Does nothing while an editor is open, when no editor factory was supplied, or when the tile's
// graphic is not in the store.
void TileSettingsSheet::openCueEditor() {
    if (cueEditor_ || !services_.makeCueEditor) return;
    const auto& graphics = services_.deck.fireStore.graphics();
    const auto cue = std::find_if(graphics.begin(), graphics.end(), [&](const FireGraphic& g) {
        return g.id == original_.action.uuid;
    });
    if (cue == graphics.end()) return;
    cueEditor_ = new QDialog(this);
    cueEditor_->setWindowModality(Qt::WindowModal);
    // Once closed the dialog is deleted, which resets the QPointer and lets the button open a new
    // one.
    cueEditor_->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(cueEditor_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback holds a guarded pointer rather than `this`, so a late call after the dialog is
    // gone does nothing.
    QPointer<QDialog> sheet = cueEditor_;
    layout->addWidget(
        services_.makeCueEditor(services_.fireStore, services_.overlayStore, *cue, [sheet] {
            if (sheet) sheet->close();
        }));
    cueEditor_->open();
}

// Ends in reject(), so edits still in the draft are dropped.
void TileSettingsSheet::editOnCanvas() {
    services_.cues.editFireGraphicOnCanvas(original_.action.uuid);
    reject();
}

}  // namespace qm
