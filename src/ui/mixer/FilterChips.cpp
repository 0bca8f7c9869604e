/*
 * Keeps a channel's row or column of filter chips, its add menu and its filter editor popup in
 * step with the engine and the panel. Clicks and menu items go out through the panel actions, and
 * refresh brings the result back in from the published filters. refresh settles the chips first
 * and the popup last, since the popup is placed by the chip of the filter being edited. Chips are
 * matched by filter id, so a chip survives changes of its settings and of the order.
 */
#include "ui/mixer/FilterChips.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/FilterPopover.h"
#include "ui/mixer/FilterTexts.h"
#include "ui/mixer/MeterPainting.h"
#include "ui/mixer/MixerPanelActions.h"

namespace qm {

namespace {

// The order of this array is the order of the entries in the add menu.
constexpr AudioFilterKind kKinds[] = {AudioFilterKind::eq, AudioFilterKind::compressor,
                                      AudioFilterKind::limiter, AudioFilterKind::gate,
                                      AudioFilterKind::noiseReduction};

QColor chipTint(bool enabled) {
    return enabled ? themeColor(ThemeColor::green) : foregroundColor(Foreground::secondary);
}

// The dashed outline of the add buttons.
void paintDashed(QPainter& painter, const QRectF& box, double radius, QVector<qreal> dashes,
                 double opacity) {
    QPen pen(withOpacity(foregroundColor(Foreground::secondary), opacity), 1);
    // Dash lengths count in pen widths; with this pen of width 1, {3, 2} means 3 units drawn and 2
    // left open.
    pen.setDashPattern(dashes);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset puts the one-unit stroke wholly inside the box; on the edge itself, half
    // of it would be cut off.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The button that opens the add menu. It paints itself completely without the base class, so its
// look in both forms comes from the paint code here.
class AddFilterButton : public QToolButton {
  public:
    AddFilterButton(StripForm form, QWidget* parent) : QToolButton(parent), form_(form) {
        setPopupMode(QToolButton::InstantPopup);
        setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        if (form == StripForm::row) {
            setFixedSize(22, 20);
            setToolTip(tr("Add a filter"));
        } else {
            setFixedHeight(26);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            setToolTip(tr("Add an audio filter to this channel"));
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = foregroundColor(Foreground::secondary);
        const QRectF box(rect());
        if (form_ == StripForm::row) {
            paintDashed(painter, box, 4, {3, 2}, 0.45);
            // The 10-unit symbol sits centred in the fixed 22 by 20 button, with 6 left at each
            // side and 5 above and below.
            painter.drawPixmap(QRectF(6, 5, 10, 10).toRect(),
                               symbolPixmap("plus", 10, secondary, devicePixelRatioF()));
            return;
        }
        fillRounded(painter, box, 6, withOpacity(Qt::white, 0.04));
        paintDashed(painter, box, 6, {4, 3}, 0.4);
        const QFont caption = textFont(TextStyle::caption);
        const QString word = tr("Filters");
        const int textWidth = QFontMetrics(caption).horizontalAdvance(word);
        // Centres symbol, gap and word as one group. With a width of 118 and a word 40 wide, left
        // is (118 - 14 - 4 - 40) / 2 = 30, and the word starts at 48.
        const int left = (width() - 14 - 4 - textWidth) / 2;
        painter.drawPixmap(QRect(left, (height() - 14) / 2, 14, 14),
                           symbolPixmap("plus", 14, secondary, devicePixelRatioF()));
        painter.setPen(secondary);
        painter.setFont(caption);
        painter.drawText(QRect(left + 18, 0, textWidth + 2, height()), Qt::AlignVCenter, word);
    }

  private:
    StripForm form_;
};

}  // namespace

FilterChip::FilterChip(StripForm form, QWidget* parent) : QToolButton(parent), form_(form) {
    setCursor(Qt::PointingHandCursor);
    if (form == StripForm::row) {
        setFixedSize(22, 20);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(systemFont(11, QFont::Medium));
    }
}

void FilterChip::showFilter(const AudioFilterConfig& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    const QString title = QString::fromStdString(filterKindTitle(filter.kind));
    setText(title);
    // The row form paints just the symbol, so the tooltip is where the filter's name can be read.
    if (form_ == StripForm::row) setToolTip(title);
    update();
}

QSize FilterChip::sizeHint() const {
    if (form_ == StripForm::row) return {22, 20};
    return {120, QFontMetrics(font()).height() + 8};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = chipTint(filter_.enabled);
    const std::string symbol = filterKindSymbol(filter_.kind);
    if (form_ == StripForm::row) {
        fillRounded(painter, QRectF(rect()), 4, withOpacity(Qt::white, 0.08));
        painter.drawPixmap(QRect(6, 5, 10, 10),
                           symbolPixmap(symbol, 10, tint, devicePixelRatioF()));
        return;
    }
    fillRounded(painter, QRectF(rect()), 5, withOpacity(Qt::white, filter_.enabled ? 0.10 : 0.04));
    const double mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QPointF(9, mid), 3, 3);
    painter.setPen(foregroundColor(Foreground::primary));
    painter.setFont(font());
    // The text starts at 17, clear of the dot that spans 6 to 12, and leaves 20 at the right for
    // the symbol. In a chip 126 wide the text gets 89, ending at 106, and the symbol begins at
    // 110.
    const QRect textBox(17, 0, width() - 17 - 20, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
    painter.drawPixmap(QRect(width() - 16, int(mid) - 5, 10, 10),
                       symbolPixmap("slider.horizontal.3", 10,
                                    foregroundColor(Foreground::secondary), devicePixelRatioF()));
}

FilterChips::FilterChips(StripForm form, AudioMixerEngine& engine, MixerPanelActions& actions,
                         std::string channelID, QWidget* parent)
    : QWidget(parent),
      form_(form),
      engine_(engine),
      actions_(actions),
      channelID_(std::move(channelID)),
      layout_(form == StripForm::row ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                     : new QVBoxLayout(this)),
      add_(new AddFilterButton(form, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(form == StripForm::row ? 4 : 3);
    // The button is the first item in the layout; refresh inserts chips from index 0 on, which
    // pushes it along and keeps it last.
    layout_->addWidget(add_);
    auto* menu = new QMenu(add_);
    for (const AudioFilterKind kind : kKinds) {
        QAction* item = menu->addAction(symbolIcon(filterKindSymbol(kind)),
                                        QString::fromStdString(filterKindTitle(kind)));
        connect(item, &QAction::triggered, this,
                [this, kind] { actions_.addFilter(kind, channelID_); });
    }
    add_->setMenu(menu);
    refresh();
}

FilterChips::~FilterChips() {
    if (popover_) popover_->closeQuietly();
}

// Once refresh has returned, order_ and chips_ hold the same ids, so at() finds a chip for each
// one.
std::vector<FilterChip*> FilterChips::chips() const {
    std::vector<FilterChip*> ordered;
    for (const Uuid& id : order_) ordered.push_back(chips_.at(id));
    return ordered;
}

// The handlers hold copies of the filter or its id, so they do not depend on the caller's
// reference while the menu is open.
void FilterChips::fillChipMenu(QMenu& menu, const AudioFilterConfig& filter) {
    QAction* toggle = menu.addAction(filter.enabled ? tr("Bypass") : tr("Enable"));
    connect(toggle, &QAction::triggered, this,
            [this, filter] { actions_.toggleFilterEnabled(filter, channelID_); });
    QAction* remove = menu.addAction(tr("Remove"));
    connect(remove, &QAction::triggered, this,
            [this, id = filter.id] { actions_.removeFilter(id, channelID_); });
}

// Brings chips, their order and the editor in line with the published state. It can be called
// again at no cost in widgets: chips whose filter is still there are reused.
void FilterChips::refresh() {
    // A channel without an entry reads as an empty list. The list is static so that the reference
    // below can bind to it without copying the channel's filters.
    static const std::vector<AudioFilterConfig> none;
    const auto& all = engine_.channelFilters();
    const auto found = all.find(channelID_);
    const auto& filters = found == all.end() ? none : found->second;
    std::vector<Uuid> order;
    for (const auto& filter : filters) order.push_back(filter.id);
    // Chips of removed filters go; new ones are made; the order is laid out again if it changed.
    for (auto it = chips_.begin(); it != chips_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            // Deletion waits for the event loop in case one of the chip's own handlers is still
            // running, while hide() takes the chip off the strip at once.
            it->second->deleteLater();
            it->second->hide();
            it = chips_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& filter : filters) {
        // For a new id the map inserts a null pointer, which is the mark that a chip has to be
        // made.
        auto& chip = chips_[filter.id];
        if (!chip) {
            chip = new FilterChip(form_, this);
            chip->setContextMenuPolicy(Qt::CustomContextMenu);
            const Uuid id = filter.id;
            connect(chip, &QToolButton::clicked, this, [this, id] { actions_.editFilter(id); });
            // chip is a reference into the map, but the capture copies the pointer it refers to,
            // so later changes to the map do not affect the handler.
            connect(chip, &QWidget::customContextMenuRequested, this, [this, chip](QPoint at) {
                QMenu menu;
                fillChipMenu(menu, chip->filter());
                menu.exec(chip->mapToGlobal(at));
            });
        }
        chip->showFilter(filter);
    }
    // Going from A, B, C to C, A, B takes all three out and inserts them at 0, 1 and 2, ahead of
    // the add button. A chip made just now is not in the layout yet, and removing it does nothing.
    if (order != order_) {
        order_ = order;
        for (const Uuid& id : order_) layout_->removeWidget(chips_.at(id));
        for (std::size_t i = 0; i < order_.size(); ++i)
            layout_->insertWidget(int(i), chips_.at(order_[i]));
    }
    // The panel has one edited filter for its strips, and a strip without a chip for it closes its
    // own popup. The same path closes the editor of a filter that was removed, because its chip
    // has already left the map.
    const auto& editing = actions_.editingFilter();
    const auto chip = editing ? chips_.find(*editing) : chips_.end();
    if (chip == chips_.end()) {
        closeEditor();
    } else if (!popover_ || popover_->filterID() != *editing) {
        closeEditor();
        showEditor(chip->second);
    }
}

void FilterChips::showEditor(FilterChip* chip) {
    popover_ = new FilterPopover(engine_, channelID_, chip->filter().id, chip);
    const Uuid id = chip->filter().id;
    // The id is compared first because the panel may have moved on to another filter; dismissing
    // the old popup must not close the new editor.
    popover_->onDismissed = [this, id] {
        if (actions_.editingFilter() == id) actions_.closeFilterEditor();
    };
    // The placement below reads the popup's width and height, so it has to take its size first.
    popover_->adjustSize();
    // Below the chip, kept on the screen: above it where there is no room below.
    QPoint at = chip->mapToGlobal(QPoint(0, chip->height() + 2));
    if (const QScreen* screen = chip->screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last column inside, hence the + 1: on a screen from 0 to 1439, a
        // popup 250 wide may start at 1190 at most. The inner max keeps the clamp limits in order
        // when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), room.left(),
                           std::max(room.left(), room.right() + 1 - popover_->width())));
        // With a screen bottom of 899, a chip at 860 that is 20 high puts the popup at 882. If the
        // popup is 300 high it would end at 1182, past 900, so it moves to 860 - 2 - 300 = 558.
        if (at.y() + popover_->height() > room.bottom() + 1)
            at.setY(
                std::max(room.top(), chip->mapToGlobal(QPoint(0, 0)).y() - 2 - popover_->height()));
    }
    popover_->move(at);
    popover_->show();
}

// Does nothing when no editor is open. The pointer is cleared right away, so refresh does not take
// the closed popup for the current one.
void FilterChips::closeEditor() {
    if (popover_) popover_->closeQuietly();
    popover_ = nullptr;
}

}  // namespace qm
