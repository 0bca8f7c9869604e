/*
 * Lays out a deck as absolutely positioned buttons on a grid of square cells and fixes its own
 * minimum size to match. The constructor asks placeTiles for positions, turns each tile into a
 * painted button through the look callback, and measures the lowest occupied row. Nothing is
 * updated afterwards: a changed deck or look needs a new grid.
 */
#include "ui/panels/MiniDeckGrid.h"

#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "control/deck/TilePlacement.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/TileAccent.h"

namespace qm {
namespace {

// The ordinary action tile: its accent filled strongly while on, faintly while off, the symbol
// above the title; a tile whose target is gone is dimmed.
class TileButton : public QPushButton {
  public:
    TileButton(TileLook look, bool compact) : look_(std::move(look)), compact_(compact) {
        setToolTip(QString::fromStdString(look_.realTitle));
        setAccessibleName(QString::fromStdString(look_.title));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    const TileLook& look() const { return look_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = tileAccent(look_.color);
        fill.setAlphaF(look_.on ? 0.85f : 0.28f);
        // A missing target overrides the on state, so such a tile stays at 0.12 even when it is
        // on.
        if (!look_.exists) fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const int icon = compact_ ? 16 : 22;
        // The symbol starts at 4, so the title begins 2 pixels below it: at 28 for the 22-pixel
        // symbol, at 22 for the 16-pixel one.
        const QRect text = rect().adjusted(3, icon + 6, -3, -2);
        const QColor ink = look_.exists ? QColor(Qt::white) : foregroundColor(Foreground::tertiary);
        p.drawPixmap((width() - icon) / 2, 4, symbolPixmap(look_.symbol, icon, ink));
        p.setPen(ink);
        p.setFont(systemFont(compact_ ? 9 : 11, QFont::DemiBold));
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(look_.title));
    }

  private:
    TileLook look_;
    bool compact_;
};

}  // namespace

int MiniDeckGrid::columnsFor(int width, int unit, int gap) {
    // A row of n cells has n - 1 gaps, hence the added gap: width 300 with unit 64 and gap 8 gives
    // 308 / 72, so 4 columns. The floor of 4 can exceed a narrow width.
    return std::max(4, (width + gap) / (unit + gap));
}

MiniDeckGrid::MiniDeckGrid(const Deck& deck, bool editing, int unit, int gap, Look look, int width,
                           QWidget* parent)
    : QWidget(parent) {
    // The distance between cell origins. A span drops its last gap: two cells of 64 with gap 8
    // measure 2 * 72 - 8 = 136.
    const int pitch = unit + gap;
    std::int64_t rows = 0;
    for (const auto& placed : placeTiles(deck.tiles, columnsFor(width, unit, gap))) {
        const auto cells = placed.tile.cells();
        auto* button = new TileButton(look(placed.tile), unit < 56);
        button->setObjectName(QString::fromStdString(placed.tile.id.toString()));
        button->setGeometry(int(placed.x) * pitch, int(placed.y) * pitch,
                            int(cells.width) * pitch - gap, int(cells.height) * pitch - gap);
        button->setParent(this);
        if (!editing) {
            // Each connection owns a copy of its tile, so the deck need not outlive the
            // constructor. onTap is looked up at click time and may be assigned after
            // construction.
            connect(button, &QPushButton::clicked, this, [this, tile = placed.tile] {
                if (onTap) onTap(tile);
            });
        }
        rows = std::max(rows, placed.y + cells.height);
    }
    // An empty deck still takes one row, and editing adds four free rows below the last tile.
    rows = std::max<std::int64_t>(rows, 1) + (editing ? 4 : 0);
    size_ = QSize(width, int(rows) * unit + int(std::max<std::int64_t>(rows - 1, 0)) * gap);
    setMinimumSize(size_);
}

}  // namespace qm
