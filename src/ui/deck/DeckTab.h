#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "ui/deck/DeckPaletteSheet.h"
#include "ui/deck/DeckServices.h"

class QMenu;
class QPushButton;
class QToolButton;

namespace qm {

class DeckGridView;
class DeckLookPass;
class EmptyStateView;

// The deck workspace: the show picker, the edit switch and, while editing, "Add tile"; below,
// the active show's tiles on the grid or its empty state, redrawn by one look pass per
// event-loop turn. Edit mode starts off,
// and a click beside the tiles or leaving the page turns it off. Main thread only.
class DeckTab : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kUnit = 64;
    static constexpr int kGap = 8;

    explicit DeckTab(DeckServices services, QWidget* parent = nullptr);

    bool editing() const { return editing_; }
    void setEditing(bool editing);

    QToolButton* showPicker() const { return picker_; }
    QMenu* showMenu() const { return menu_; }
    QToolButton* editButton() const { return edit_; }
    QPushButton* addTileButton() const { return addTile_; }
    DeckGridView* grid() const { return grid_; }
    EmptyStateView* emptyState() const { return empty_; }
    DeckPaletteSheet* palette() const { return palette_; }
    QDialog* renameDialog() const { return rename_; }
    QLineEdit* renameField() const { return renameField_; }

    void openPalette();
    void beginRename();
    // Runs the pending look pass now (the tests' and benchmarks' hook).
    void refreshNow();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh(bool deckChanged);
    void fillShowMenu();

    DeckServices services_;
    bool editing_ = false;
    QToolButton* picker_;
    QMenu* menu_;
    QPushButton* addTile_;
    QToolButton* edit_;
    DeckGridView* grid_;
    EmptyStateView* empty_;
    DeckLookPass* pass_;
    QPointer<DeckPaletteSheet> palette_;
    QPointer<QDialog> rename_;
    QPointer<QLineEdit> renameField_;
};

}  // namespace qm
