/*
 * Lays out the streaming popover once and afterwards replaces only its destination rows. The
 * model's changed signal goes to a CoalescedRefresh whose callback is rebuild(), and rebuild()
 * reads the rows, the empty state and the Twitch visibility back from the model. Clicks on the add
 * button and in the rows go to that same model, so the widgets keep no destination list of their
 * own.
 */
#include "ui/panels/StreamPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/PanelDivider.h"
#include "ui/panels/StreamDestinationRow.h"
#include "ui/panels/TwitchStreamInfoEditor.h"

namespace qm {

// The parameter is empty once it has been moved from, so the body has to use panel_ throughout.
StreamPopover::StreamPopover(std::unique_ptr<StreamPanelModel> panel, QWidget* parent)
    : QWidget(parent), panel_(std::move(panel)) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap("dot.radiowaves.left.and.right", 16,
                                   foregroundColor(Foreground::primary), devicePixelRatioF()));
    heading->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Stream destinations"));
    title->setFont(textFont(TextStyle::headline));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    emptyText_ = new QLabel(QString::fromUtf8(StreamPanelModel::kEmptyText));
    emptyText_->setWordWrap(true);
    emptyText_->setFont(textFont(TextStyle::caption));
    setForeground(*emptyText_, Foreground::secondary);
    column->addWidget(emptyText_);

    // The rows have a layout to themselves, so rebuild() can clear it whole without touching the
    // heading or the add button.
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(10);
    column->addLayout(rowsLayout_);
    column->addWidget(makePanelDivider());

    addButton_ = new QPushButton(symbolIcon("plus.circle", themeColor(ThemeColor::blue)),
                                 QStringLiteral("Add destination…"));
    addButton_->setFlat(true);
    addButton_->setCursor(Qt::PointingHandCursor);
    addButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    setTextColor(*addButton_, themeColor(ThemeColor::blue));
    connect(addButton_, &QPushButton::clicked, this, [this] { panel_->addDestination(); });
    column->addWidget(addButton_, 0, Qt::AlignLeft);

    twitchDivider_ = makePanelDivider();
    column->addWidget(twitchDivider_);
    // This editor is created once and only shown or hidden by rebuild(), so a change in the
    // destinations does not replace fields the user may be typing in.
    twitch_ = new TwitchStreamInfoEditor(panel_->twitch());
    column->addWidget(twitch_);

    refresh_ = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh_->watch(panel_.get(), &StreamPanelModel::changed);
    // The first fill comes last because rebuild() uses the empty text, the rows layout, the
    // divider and the Twitch editor, which must all exist by then.
    rebuild();
}

StreamPopover::~StreamPopover() = default;

// Collects the rows in display order. Layout items without a widget give a null cast and are
// skipped. The pointers are good only until the next rebuild(), which schedules those rows for
// deletion.
std::vector<StreamDestinationRow*> StreamPopover::rows() const {
    std::vector<StreamDestinationRow*> rows;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<StreamDestinationRow*>(rowsLayout_->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void StreamPopover::rebuild() {
    // Old rows go at the next turn: one may be the sender of the action that got us here.
    deleteLayoutItemsLater(*rowsLayout_);
    for (const auto& view : panel_->rows())
        rowsLayout_->addWidget(new StreamDestinationRow(view, *panel_));
    emptyText_->setVisible(panel_->isEmpty());
    const bool twitch = panel_->showsTwitchSection();
    twitchDivider_->setVisible(twitch);
    twitch_->setVisible(twitch);
}

}  // namespace qm
