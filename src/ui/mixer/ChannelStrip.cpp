/*
 * Shows one channel as a row or as a console column, built from the same controls in two layouts.
 * The constructor makes the widgets and wires them; showRow then fills them from a published
 * ChannelInfo and is called again for later changes. User input goes the other way, to the panel
 * actions, along with row_, the copy of what was last shown. The meter is apart from this path: it
 * listens to the engine's ticks itself and gets just its dimming from here. Columns can also be
 * dragged onto one another, with the channel id travelling as plain text.
 */
#include "ui/mixer/ChannelStrip.h"

#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/ChannelMeterBar.h"
#include "ui/mixer/ChannelMeterColumn.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/ExcludedAppsMenu.h"
#include "ui/mixer/MeterPainting.h"
#include "ui/mixer/MeterScale.h"
#include "ui/mixer/MixerPanelActions.h"
#include "ui/mixer/RoutePill.h"
#include "ui/mixer/SliderScale.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {

namespace {

// Two ids get special treatment: the first has a stop button in place of the remove button, the
// second an extra submenu in its context menu.
constexpr const char* kSoundEffectID = "__sfx";
constexpr const char* kSystemAudioID = "sysaudio";
// Serves twice: as the header's width in a row that is not compact, and as the width of a whole
// column.
constexpr int kHeaderWidth = 150;
constexpr int kTrailingWidth = 46;
constexpr int kStripHeight = 170;

}  // namespace

// The first line is cut out before trimming, so " mic \nnotes" gives "mic" while text that starts
// with a line break gives an empty id, which the drop handlers refuse.
std::string droppedChannelID(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

ChannelStrip::ChannelStrip(StripForm form, AudioMixerEngine& engine, MixerPanelActions& actions,
                           MixerModelActions& model, const std::string& channelID, QWidget* parent)
    : QWidget(parent),
      form_(form),
      engine_(engine),
      actions_(actions),
      model_(model),
      id_(channelID) {
    // Gives the handlers below a valid id even before the first showRow.
    row_.id = id_;
    setObjectName(form == StripForm::row ? "ChannelRow" : "ChannelColumn");
    header_ = makeHeader();
    if (form == StripForm::row) {
        fader_ = new ValueSlider(Qt::Horizontal, SliderScale::perUnit(0, 2), this);
        auto* bar = new ChannelMeterBar(engine, id_, this);
        meter_ = bar;
    } else {
        fader_ = new VerticalFader(0, 2, this);
        meter_ = new ChannelMeterColumn(engine, id_, this);
    }
    readout_ = makePlainLabel({}, this);
    QFont digits = textFont(TextStyle::caption);
    digits.setWeight(QFont::Medium);
    readout_->setFont(digits);
    setForeground(*readout_, Foreground::secondary);
    const bool row = form == StripForm::row;
    const QSize pill = row ? QSize(32, 18) : QSize(42, 22);
    const int pillFont = row ? 10 : 11;
    air_ = new RoutePill("AIR", themeColor(ThemeColor::red), pill, pillFont, this);
    cue_ = new RoutePill("CUE", themeColor(ThemeColor::blue), pill, pillFont, this);
    monitor_ = new RoutePill("MON", themeColor(ThemeColor::green), pill, pillFont, this);
    afv_ = new RoutePill("AFV", themeColor(ThemeColor::orange), pill, pillFont, this);
    filters_ = new FilterChips(form, engine, actions, id_, this);
    trailing_ = makeTrailing();
    // The layouts size and place the widgets made above, so they have to run after them.
    if (row)
        layOutRow();
    else
        layOutColumn();

    // showRow leaves the readout alone while the fader is held, so the text is set here to keep up
    // with the hand.
    connect(fader_, &ValueSlider::valueMoved, this, [this](float level) {
        actions_.setLevel(row_, level);
        readout_->setText(QString::fromStdString(gainReadout(level)));
    });
    connect(fader_, &QSlider::sliderReleased, this, [this] { actions_.controlReleased(); });
    // The route is captured by value because the loop variable is gone by the time of a click;
    // row_ is read at the click and so holds the latest state.
    for (auto [pillButton, route] :
         {std::pair{air_, ChannelRoute::air}, std::pair{cue_, ChannelRoute::cue},
          std::pair{monitor_, ChannelRoute::monitor}, std::pair{afv_, ChannelRoute::afv}}) {
        connect(pillButton, &QToolButton::clicked, this,
                [this, route] { actions_.toggleRoute(row_, route); });
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    // exec blocks until the menu closes, so the menu can live on the stack, and the submenu it
    // owns goes with it.
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu;
        fillContextMenu(menu);
        menu.exec(mapToGlobal(at));
    });
    if (form == StripForm::column) setAcceptDrops(true);
}

QWidget* ChannelStrip::makeHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setSpacing(5);
    layout->setContentsMargins(form_ == StripForm::column ? QMargins(6, 6, 6, 6) : QMargins());
    icon_ = new QLabel(header);
    name_ = makePlainLabel({}, header);
    QFont semibold = textFont(TextStyle::callout);
    semibold.setWeight(QFont::DemiBold);
    name_->setFont(semibold);
    // Ignoring the name's own width keeps a long name from widening the strip; the label takes
    // what the icon and the badge leave.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    badge_ = new DisconnectedBadge(header);
    badge_->hide();
    layout->addWidget(icon_);
    layout->addWidget(name_, 1);
    layout->addWidget(badge_);
    // The labels cover most of the header and receive the mouse first, so they are filtered as
    // well as the header itself.
    header->installEventFilter(this);
    name_->installEventFilter(this);
    icon_->installEventFilter(this);
    return header;
}

// The three widgets share one slot, and showTrailing leaves exactly one of them visible. The fixed
// width keeps the controls before the slot lined up from row to row, also where there is nothing
// to stop or remove.
QWidget* ChannelStrip::makeTrailing() {
    auto* slot = new QWidget(this);
    slot->setFixedWidth(kTrailingWidth);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    stop_ = new QToolButton(slot);
    stop_->setAutoRaise(true);
    stop_->setToolTip(tr("Stop sound effect / music"));
    connect(stop_, &QToolButton::clicked, this, [this] { actions_.stopSoundEffect(); });
    remove_ = new QToolButton(slot);
    remove_->setAutoRaise(true);
    connect(remove_, &QToolButton::clicked, this,
            [this] { actions_.removeButtonClicked(row_.id); });
    empty_ = new QWidget(slot);
    empty_->setFixedSize(kTrailingWidth, 1);
    layout->addWidget(stop_);
    layout->addWidget(remove_);
    layout->addWidget(empty_);
    return slot;
}

void ChannelStrip::layOutRow() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(8);
    // Sets the starting widths; the fader then takes the spare room through its stretch.
    setCompact(false);
    readout_->setFixedWidth(50);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(header_);
    layout->addWidget(fader_, 1);
    layout->addWidget(readout_);
    layout->addWidget(meter_);
    for (auto* pill : {air_, cue_, monitor_, afv_}) layout->addWidget(pill);
    layout->addWidget(filters_);
    layout->addWidget(trailing_);
}

void ChannelStrip::layOutColumn() {
    setFixedWidth(kHeaderWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(7);
    layout->addWidget(header_);
    layout->addWidget(filters_);
    auto* block = new QHBoxLayout;
    // Scale, meter and fader share one height so that their ends line up. Their widths and the two
    // gaps, 24 + 18 + 34 + 12 = 88, fit in the 134 points left inside the column's margins.
    block->setSpacing(6);
    auto* scale = new MeterScale(this);
    scale->setFixedSize(24, kStripHeight);
    meter_->setFixedSize(18, kStripHeight);
    fader_->setFixedSize(34, kStripHeight);
    block->addStretch(1);
    block->addWidget(scale);
    block->addWidget(meter_);
    block->addWidget(fader_);
    block->addStretch(1);
    layout->addLayout(block);
    readout_->setAlignment(Qt::AlignCenter);
    layout->addWidget(readout_);
    auto* grid = new QGridLayout;
    grid->setSpacing(5);
    grid->addWidget(air_, 0, 0);
    grid->addWidget(cue_, 0, 1);
    grid->addWidget(monitor_, 1, 0);
    grid->addWidget(afv_, 1, 1);
    auto* routing = new QHBoxLayout;
    routing->addStretch(1);
    routing->addLayout(grid);
    routing->addStretch(1);
    layout->addLayout(routing);
    layout->addWidget(trailing_, 0, Qt::AlignHCenter);
}

// Columns are left out because these widths would override the ones layOutColumn fixed. In a row
// the meter's width includes its 56-point readout, so the bar itself is 160 - 56 = 104 points
// wide, or 70 - 56 = 14 when compact.
void ChannelStrip::setCompact(bool compact) {
    if (form_ != StripForm::row) return;
    header_->setFixedWidth(compact ? 90 : kHeaderWidth);
    fader_->setMinimumWidth(compact ? 50 : 90);
    meter_->setFixedWidth(compact ? 70 : 160);
}

RoutePill& ChannelStrip::pill(ChannelRoute route) const {
    switch (route) {
        case ChannelRoute::air:
            return *air_;
        case ChannelRoute::cue:
            return *cue_;
        case ChannelRoute::monitor:
            return *monitor_;
        case ChannelRoute::afv:
            return *afv_;
    }
    return *air_;
}

// The new icon has to be compared before row_ is overwritten, or no change would be seen. The null
// test covers the first call, where an empty icon name would otherwise equal the one in the fresh
// row_.
void ChannelStrip::showRow(const ChannelInfo& row) {
    // Pixmaps, icons and style sheets are set only when they change: a fader step shows every
    // strip again.
    if (row.icon != row_.icon || icon_->pixmap().isNull()) {
        const int size = QFontMetrics(textFont(TextStyle::callout)).height();
        icon_->setPixmap(symbolPixmap(row.icon, size, foregroundColor(Foreground::secondary),
                                      devicePixelRatioF()));
    }
    row_ = row;
    const QString name = QString::fromStdString(row.name);
    if (name_->text() != name) {
        name_->setText(name);
        name_->setToolTip(name);
    }
    badge_->setVisible(engine_.offlineChannels().count(row.id) > 0);
    // Writing a published level into a held fader would pull the handle from under the user's
    // hand, so fader and readout wait for a later call.
    if (!fader_->isSliderDown()) {
        if (auto* vertical = qobject_cast<VerticalFader*>(fader_))
            vertical->setValue(row.level);
        else
            fader_->setValue(row.level);
        readout_->setText(QString::fromStdString(gainReadout(row.level)));
    }
    // A channel that is on MON alone still counts as dimmed.
    dimmed_ = !row.air && !row.cue;
    if (auto* bar = qobject_cast<ChannelMeterBar*>(meter_)) bar->setDim(dimmed_);
    if (auto* column = qobject_cast<ChannelMeterColumn*>(meter_)) column->setDim(dimmed_);
    // This asks about the whole engine, not this row: cueing another channel changes this MON pill
    // too, so this strip needs a showRow then.
    const bool soloing = engine_.anyCued();
    air_->showState(row.air, false);
    cue_->showState(row.cue, false);
    monitor_->showState(row.monitor, soloing);
    monitor_->setToolTip(soloing ? tr("Bypassed while a channel is cued (solo). Hit “Clear cue” "
                                      "to use the MON mix.")
                                 : QString());
    afv_->showState(row.afv, false);
    filters_->refresh();
    showTrailing();
}

// Visibility is set on each call, but icons and style sheets only when the state differs from
// shownTrailing_, which holds 0 or 1. Both buttons share that field, so a strip must not switch
// between the sound effect id and another one. A removable channel's button is armed while
// confirmDeleteID equals its id.
void ChannelStrip::showTrailing() {
    const bool soundEffects = row_.id == kSoundEffectID;
    stop_->setVisible(soundEffects);
    remove_->setVisible(!soundEffects && row_.removable);
    empty_->setVisible(!soundEffects && !row_.removable);
    if (soundEffects) {
        const bool playing = engine_.sfxPlaying();
        if (shownTrailing_ == int(playing)) return;
        shownTrailing_ = int(playing);
        stop_->setEnabled(playing);
        stop_->setIcon(symbolPixmap(
            "stop.fill", 16,
            playing ? themeColor(ThemeColor::red) : foregroundColor(Foreground::secondary),
            devicePixelRatioF()));
        return;
    }
    const bool armed = actions_.confirmDeleteID() == row_.id;
    if (shownTrailing_ == int(armed)) return;
    shownTrailing_ = int(armed);
    // One button plays both parts, so each branch also clears the icon or the text and style sheet
    // that the other one set.
    if (armed) {
        remove_->setIcon(QIcon());
        remove_->setText(tr("Sure?"));
        remove_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        remove_->setFont(systemFont(9, QFont::Bold));
        remove_->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; "
                                              "border-radius: 7px; padding: 2px 6px; }")
                                   .arg(themeColor(ThemeColor::red).name()));
        remove_->setToolTip(tr("Click again to remove this source"));
    } else {
        remove_->setStyleSheet({});
        remove_->setText({});
        remove_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        remove_->setIcon(symbolIcon("minus.circle", foregroundColor(Foreground::secondary)));
        remove_->setToolTip(tr("Remove source"));
    }
}

void ChannelStrip::fillContextMenu(QMenu& menu) {
    connect(menu.addAction(tr("Rename…")), &QAction::triggered, this,
            [this] { actions_.beginRename(row_); });
    if (row_.id == kSystemAudioID) menu.addMenu(new ExcludedAppsMenu(model_, &menu));
    if (row_.removable) {
        // The id is copied when the menu is built, so the choice applies to the channel it was
        // opened on even if row_ is replaced meanwhile.
        connect(menu.addAction(tr("Remove source")), &QAction::triggered, this,
                [this, id = row_.id] { actions_.removeSource(id); });
    }
}

bool ChannelStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == header_ || watched == name_ || watched == icon_)) {
        actions_.beginRename(row_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChannelStrip::paintEvent(QPaintEvent*) {
    if (form_ != StripForm::column) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts the one-point outline on whole points: in a strip 150 wide the
    // left line is centred on 0.5 and covers 0 to 1, the right one 149 to 150.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(painter, box, 8, withOpacity(Qt::black, 0.22));
    painter.setPen(QPen(withOpacity(Qt::white, 0.08), 1));
    painter.drawRoundedRect(box, 8, 8);
    fillRounded(painter, QRectF(header_->geometry()), 6, withOpacity(Qt::white, 0.06));
}

void ChannelStrip::mousePressEvent(QMouseEvent* event) {
    pressed_ = form_ == StripForm::column && event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void ChannelStrip::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both directions: with a start distance of 10, moving 6 across and
    // 4 down begins a drag, while a shorter wobble stays a click.
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressedAt_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared first because startDrag blocks until the drop, and the button's release may not
        // arrive here; later moves must not start a second drag.
        pressed_ = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

QPixmap ChannelStrip::dragPicture() const {
    const QFont font = textFont(TextStyle::callout);
    const QString name = QString::fromStdString(row_.name);
    const int iconSize = QFontMetrics(font).height();
    // Six points of margin on each side and a gap of 4 after the icon: a 16-point icon and a name
    // 80 wide give 112 by 28, with the text from 26 to 106. At a pixel ratio of 2 the pixmap has
    // 224 by 56 pixels, but painting stays in points.
    const QSize size(QFontMetrics(font).horizontalAdvance(name) + iconSize + 4 + 12, iconSize + 12);
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(QPointF(), QSizeF(size)), 6, withOpacity(Qt::black, 0.6));
    painter.drawPixmap(6, 6, symbolPixmap(row_.icon, iconSize, Qt::white, ratio));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(6 + iconSize + 4, 6, size.width(), iconSize), Qt::AlignVCenter, name);
    return picture;
}

QMimeData* ChannelStrip::makeDragData() const {
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(row_.id));
    return mime;
}

void ChannelStrip::startDrag() {
    // The drag is on the heap because Qt deletes it once the operation ends; it also takes over
    // the mime data. The result of exec is not needed, as the strip that receives the drop asks
    // for the move.
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    drag->setPixmap(dragPicture());
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void ChannelStrip::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText() && !droppedChannelID(event->mimeData()->text()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt sends moves only after the enter was accepted, so the text is not tested again.
void ChannelStrip::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ChannelStrip::dropEvent(QDropEvent* event) {
    const std::string moved =
        event->mimeData()->hasText() ? droppedChannelID(event->mimeData()->text()) : std::string();
    if (moved.empty()) {
        event->ignore();
        return;
    }
    // A column also accepts its own drag, so both ids can be the same.
    actions_.dropChannel(moved, row_.id);
    event->acceptProposedAction();
}

}  // namespace qm
