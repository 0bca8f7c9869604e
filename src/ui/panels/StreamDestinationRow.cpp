/*
 * Turns one StreamRowView into a row of widgets and passes the user's actions on to the
 * StreamPanelModel. The constructor reads the view once and keeps only its destination; nothing
 * here updates the labels later, so a changed state needs a new row, which is what
 * StreamPopover::rebuild() makes. The button toggles going live, while a double click and the
 * context menu edit or delete, each handing the stored destination to the model. The model is held
 * by reference and must outlive any action on the row.
 */
#include "ui/panels/StreamDestinationRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/PlainText.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/HealthLine.h"
#include "ui/panels/StreamColors.h"

namespace qm {

namespace {

QLabel* testBadge() {
    auto* badge = new QLabel(QStringLiteral("TEST"));
    badge->setFont(systemFont(8, QFont::Black));
    // The fourth rgba value is alpha on a 0 to 255 scale, so 77 lets about 30% of the yellow
    // through.
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(255, 214, 10, 77); "
                       "border-radius: 3px; padding: 1px 3px; }"));
    return badge;
}

// An active stream gets white text on solid red. Otherwise the fill is the secondary text colour
// at a quarter of its own alpha, so an alpha of 0.6 would become 0.15 and the fill stays fainter
// than the text.
QString buttonStyle(bool active) {
    const QColor fill = active ? themeColor(ThemeColor::red) : [] {
        QColor c = foregroundColor(Foreground::secondary);
        c.setAlphaF(c.alphaF() * 0.25);
        return c;
    }();
    const QColor text = active ? QColor(Qt::white) : foregroundColor(Foreground::primary);
    // HexArgb writes #AARRGGBB, the order Qt style sheets read; the default name() would drop the
    // alpha and make the faint fill opaque.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; "
               "border-radius: 10px; padding: 4px 10px; }")
        .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb));
}

}  // namespace

StreamDestinationRow::StreamDestinationRow(const StreamRowView& view, StreamPanelModel& panel,
                                           QWidget* parent)
    : QWidget(parent), destination_(view.destination), panel_(panel) {
    setObjectName(QStringLiteral("StreamDestinationRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    dot_ = new StatusDot(9, 3);
    dot_->setColor(streamDotQColor(view.dot), view.glow);
    row->addWidget(dot_);

    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(view.symbol.toStdString(), 16,
                                   foregroundColor(Foreground::secondary), devicePixelRatioF()));
    // A fixed width keeps the names of neighbouring rows aligned even when their symbols differ in
    // width.
    symbol->setFixedWidth(16);
    row->addWidget(symbol);

    auto* info = new QVBoxLayout;
    info->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(4);
    auto* name = makePlainLabel(view.name);
    name->setFont(systemFont(12, QFont::DemiBold));
    nameLine->addWidget(name);
    if (view.testBadge) nameLine->addWidget(testBadge());
    nameLine->addStretch();
    info->addLayout(nameLine);
    status_ = makePlainLabel(view.statusLine);
    status_->setFont(textFont(TextStyle::caption2));
    setTextColor(*status_, view.statusIsError ? themeColor(ThemeColor::red)
                                              : foregroundColor(Foreground::secondary));
    info->addWidget(status_);
    // One line each: a long name or message is cut at the row's edge, never widening it.
    for (QLabel* line : {name, status_}) line->setMinimumWidth(1);
    health_ = new HealthLine;
    health_->setHealth(view.healthText, view.healthWarning);
    // Both conditions are needed: a view that asks for the health line but has no text yet would
    // otherwise leave an empty line in the row.
    health_->setVisible(view.showsHealth && !view.healthText.isEmpty());
    info->addWidget(health_);
    // The stretch of 1 gives the text column all spare width, which pushes the button to the right
    // edge.
    row->addLayout(info, 1);

    const bool active = view.group == StreamStateGroup::active;
    button_ = new QPushButton(view.buttonLabel);
    button_->setFont(systemFont(11, QFont::Bold));
    button_->setStyleSheet(buttonStyle(active));
    button_->setToolTip(view.buttonTooltip);
    button_->setCursor(Qt::PointingHandCursor);
    connect(button_, &QPushButton::clicked, this, [this] { panel_.toggleLive(destination_); });
    row->addWidget(button_);
}

// contextMenuEvent() picks entries by position, 0 for editing and 1 for deleting, so a change of
// order here must be matched there.
QStringList StreamDestinationRow::menuEntries() {
    return {QStringLiteral("Edit…"), QStringLiteral("Delete")};
}

void StreamDestinationRow::mouseDoubleClickEvent(QMouseEvent*) {
    panel_.editDestination(destination_);
}

void StreamDestinationRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto entries = menuEntries();
    QAction* edit = menu.addAction(entries[0]);
    QAction* remove = menu.addAction(entries[1]);
    // The panel may go away with the row while the menu runs; act on a copy afterwards.
    const StreamDestination destination = destination_;
    StreamPanelModel& panel = panel_;
    // exec() blocks in its own event loop and returns null when the menu is dismissed, which
    // matches neither action, so nothing happens.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == edit)
        panel.editDestination(destination);
    else if (chosen == remove)
        panel.deleteDestination(destination);
}

}  // namespace qm
