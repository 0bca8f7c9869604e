/*
 * Declares the dialog with its editing state and widgets. The draft is the working copy of the
 * edited values: handlers write to it, the refresh methods read it, and save() merges it into
 * `original_`. The recording state and refusal text sit outside the draft, as they are not part of
 * the saved tile. The public accessors hand out the widgets themselves, so a caller can read or
 * drive them directly.
 */
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "control/deck/DeckTile.h"
#include "ui/deck/DeckServices.h"
#include "ui/deck/KeyCapture.h"
#include "ui/deck/TileSettingsDraft.h"

// This header needs only pointers to these types, so their full definitions stay out of it.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qm {

class ColourWell;
class HelpText;
class KeyCaptureField;

// The window-modal sheet that restyles and rebinds one tile: alias, size in cells, label,
// custom colour, icon and global hot key; a scene tile's take transition; a cue tile's two
// editors. It edits a draft; "Save" hands the rebuilt tile to the deck store. Main thread only.
class TileSettingsSheet : public QDialog {
    Q_OBJECT
  public:
    // Also the starting point for the icon grid's fixed width, so the two change together.
    static constexpr int kWidth = 430;
    static constexpr int kMargin = 16;

    TileSettingsSheet(DeckServices services, DeckTile original, std::string realTitle,
                      QWidget* parent = nullptr);

    const TileSettingsDraft& draft() const { return draft_; }
    QLineEdit* aliasField() const { return alias_; }
    QComboBox* widthPicker() const { return cellW_; }
    QComboBox* heightPicker() const { return cellH_; }
    QCheckBox* labelToggle() const { return showLabel_; }
    QCheckBox* customColorToggle() const { return useColor_; }
    ColourWell* colorWell() const { return colorWell_; }
    HelpText* singleCellHint() const { return singleHint_; }
    QToolButton* iconButton(std::string_view symbol) const;
    QLabel* hotkeyText() const { return hotkeyText_; }
    QPushButton* recordButton() const { return record_; }
    QPushButton* clearButton() const { return clear_; }
    KeyCaptureField* captureField() const { return capture_; }
    QLabel* refusal() const { return refusal_; }
    // Null unless the tile loads a layout; the next two are null unless it fires a graphic.
    QComboBox* transitionPicker() const { return transition_; }
    QPushButton* editContentButton() const { return editContent_; }
    QPushButton* editOnCanvasButton() const { return editOnCanvas_; }
    QPushButton* saveButton() const { return save_; }
    // Null until the editor is first opened, and again once it has been deleted.
    QDialog* cueEditorSheet() const { return cueEditor_; }

    void save();
    void captured(const CapturedKey& key);

  private:
    QWidget* makeIconGrid();
    void refreshSizeRules();
    void refreshIcons();
    void refreshHotkey();
    void startRecording();
    void openCueEditor();
    void editOnCanvas();

    DeckServices services_;
    DeckTile original_;
    std::string realTitle_;
    // Must stay below `original_`: members initialise in declaration order and the draft is made
    // from it.
    TileSettingsDraft draft_;
    bool recording_ = false;
    QString refusalText_;
    QLineEdit* alias_;
    QComboBox* cellW_;
    QComboBox* cellH_;
    QCheckBox* showLabel_;
    QCheckBox* useColor_;
    ColourWell* colorWell_;
    HelpText* singleHint_;
    // The views borrow the string literals behind kTileIconChoices, which live for the whole run.
    std::vector<std::pair<std::string_view, QToolButton*>> icons_;
    HelpText* iconNote_;
    QLabel* hotkeyText_;
    QPushButton* record_;
    QPushButton* clear_;
    KeyCaptureField* capture_ = nullptr;
    QLabel* refusal_;
    QComboBox* transition_ = nullptr;
    QPushButton* editContent_ = nullptr;
    QPushButton* editOnCanvas_ = nullptr;
    QPushButton* save_;
    QPointer<QDialog> cueEditor_;
};

}  // namespace qm
