/*
 * Lets the user play, scrub and trim a looping clip, working on a local copy of the clip's time,
 * length and range. Showing the bar copies the clip's state and starts a poll that follows the
 * player; hiding it stops the poll. Buttons and track drags change the local values, and refresh()
 * draws from those values alone. A dragged trim handle reaches the clip only on release, through
 * commitTrim(), while scrubbing seeks the player at once. Separately, each resize decides whether
 * the play button, track and time share the buttons' row or get their own.
 */
#include "ui/editing/ClipTrimBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "sources/LoopingVideoSource.h"
#include "ui/editing/ClipTrimTrack.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kSpacing = 10;
constexpr int kRowSpacing = 6;
constexpr int kIconSize = 16;
constexpr int kNameWidth = 160;
constexpr int kTimeWidth = 96;
constexpr double kGrabDistance = 10;
// Seconds within which a trim point counts as lying on the clip's own start or end, so a handle
// dropped almost at the edge means no trim there.
constexpr double kEndSlack = 0.05;

QFont smallControlFont() { return textFont(TextStyle::callout); }

QPushButton* smallButton(const QString& text, std::string_view symbol, const QString& help,
                         QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(smallControlFont());
    if (!symbol.empty()) button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    // A narrow bar may take text buttons down to their text, below the style's wider default.
    if (!text.isEmpty()) {
        // The minimum is the text width plus 16 pixels, and with an icon its width and 4 more.
        // Icon-only buttons skip this and keep the style's minimum unless the caller sets one.
        const int icon = symbol.empty() ? 0 : button->iconSize().width() + 4;
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(text) + icon + 16);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    return button;
}

// A minimum set on the widget wins over its style's.
int narrowestWidth(const QWidget& widget) {
    return widget.minimumWidth() > 0 ? widget.minimumWidth() : widget.minimumSizeHint().width();
}

}  // namespace

ClipTrimBar::ClipTrimBar(std::shared_ptr<LoopingVideoSource> clip, MainQueue& mainQueue,
                         const HostClock& clock, SaveClip saveClip, QWidget* parent)
    : RoundedPanel(blackAt(18), 8, parent),
      clip_(std::move(clip)),
      saveClip_(std::move(saveClip)),
      tick_(mainQueue, clock),
      buttonsRow_(new QHBoxLayout),
      trackRow_(new QHBoxLayout),
      gap_(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)) {
    auto* rows = new QVBoxLayout(this);
    rows->setSpacing(kRowSpacing);
    rows->setContentsMargins(10, 6, 10, 6);
    // The bar picks its rows from its width, so the one-row minimum must not hold it open.
    rows->setSizeConstraint(QLayout::SetNoConstraint);
    rows->addLayout(buttonsRow_);
    rows->addLayout(trackRow_);
    trackRow_->setSpacing(kSpacing);
    QHBoxLayout* row = buttonsRow_;
    row->setSpacing(kSpacing);

    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap("film", kIconSize, foregroundColor(Foreground::secondary),
                                 devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    name_ = new ElidedLabel(Qt::ElideRight, this);
    QFont nameFont = textFont(TextStyle::body);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    name_->setFullText(QString::fromStdString(clip_->displayName()));
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Short names take just their own width and long ones are cut at 160 pixels. Minimum and
    // maximum are equal for the one-row layout; arrangeRows() lowers the minimum for two rows.
    name_->setMaximumWidth(std::min(kNameWidth, nameWidth()));
    name_->setMinimumWidth(name_->maximumWidth());
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addSpacerItem(gap_);

    playButton_ = smallButton({}, "pause.fill", {}, this);
    playButton_->setIconSize(QSize(12, 12));
    playButton_->setMinimumWidth(kIconSize + 12);
    connect(playButton_, &QPushButton::clicked, this, [this] { togglePlay(); });
    row->addWidget(playButton_, 0, Qt::AlignVCenter);

    track_ = new ClipTrimTrack(this);
    // The track only reports pointer positions; this bar decides what they mean and hands new
    // positions back through refresh(). The callbacks capture a raw pointer to the bar, which is
    // also the track's parent.
    track_->onDragChanged = [this](double x, double startX) { dragChanged(x, startX); };
    track_->onDragEnded = [this] { dragEnded(); };
    row->addWidget(track_, 1, Qt::AlignVCenter);

    timeLabel_ = new QLabel(this);
    QFont timeFont = textFont(TextStyle::caption);
    timeFont.setWeight(QFont::Medium);
    timeLabel_->setFont(timeFont);
    timeLabel_->setFixedWidth(kTimeWidth);
    timeLabel_->setAlignment(Qt::AlignCenter);
    setForeground(*timeLabel_, Foreground::secondary);
    row->addWidget(timeLabel_, 0, Qt::AlignVCenter);

    setInButton_ = smallButton(tr("Set In"), {}, tr("Mark the loop start at the playhead"), this);
    connect(setInButton_, &QPushButton::clicked, this, [this] { setInAtPlayhead(); });
    row->addWidget(setInButton_, 0, Qt::AlignVCenter);

    setOutButton_ = smallButton(tr("Set Out"), {}, tr("Mark the loop end at the playhead"), this);
    connect(setOutButton_, &QPushButton::clicked, this, [this] { setOutAtPlayhead(); });
    row->addWidget(setOutButton_, 0, Qt::AlignVCenter);

    resetButton_ =
        smallButton({}, "arrow.counterclockwise", tr("Reset trim to the whole clip"), this);
    connect(resetButton_, &QPushButton::clicked, this, [this] { resetTrim(); });
    row->addWidget(resetButton_, 0, Qt::AlignVCenter);

    saveButton_ = smallButton(tr("Save Clip"), "square.and.arrow.down", {}, this);
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        // The callback may be empty, in which case a click does nothing.
        if (saveClip_) saveClip_(*clip_);
    });
    row->addWidget(saveButton_, 0, Qt::AlignVCenter);

    refresh();
}

ClipTrimBar::~ClipTrimBar() = default;

// The extra pixel keeps rounding in the text measurement from eliding a name that would just fit.
int ClipTrimBar::nameWidth() const {
    return name_->fontMetrics().horizontalAdvance(name_->fullText()) + 1;
}

int ClipTrimBar::shortestNameWidth() const {
    return name_->fontMetrics().horizontalAdvance(QStringLiteral("…"));
}

// Width at which one row still leaves the track its minimum. Both rows are walked, so the same
// widgets are counted whichever layout is current. The track enters as the starting value, and the
// name at its full one-row width, because its present width may be squeezed.
int ClipTrimBar::oneRowWidth() const {
    int width = kMinimumTrackWidth;
    for (QHBoxLayout* row : {buttonsRow_, trackRow_}) {
        for (int i = 0; i < row->count(); ++i) {
            const QWidget* widget = row->itemAt(i)->widget();
            if (!widget || widget == track_) continue;
            width +=
                (widget == name_ ? name_->maximumWidth() : widget->sizeHint().width()) + kSpacing;
        }
    }
    const QMargins margins = layout()->contentsMargins();
    return width + margins.left() + margins.right();
}

// Always measures the two-row layout, even while one row is shown; otherwise the one-row width
// would stop a parent layout from narrowing the bar far enough to switch.
QSize ClipTrimBar::minimumSizeHint() const {
    const QMargins margins = layout()->contentsMargins();
    // Each widget adds its width plus one spacing, but n widgets have only n - 1 gaps, so the sum
    // starts one spacing below zero.
    int buttons = -kSpacing;
    for (int i = 0; i < buttonsRow_->count(); ++i) {
        const QWidget* widget = buttonsRow_->itemAt(i)->widget();
        if (widget && widget != playButton_ && widget != track_ && widget != timeLabel_)
            buttons += (widget == name_ ? shortestNameWidth() : narrowestWidth(*widget)) + kSpacing;
    }
    const int track = narrowestWidth(*playButton_) + kMinimumTrackWidth +
                      timeLabel_->minimumWidth() + 2 * kSpacing;
    return {std::max(buttons, track) + margins.left() + margins.right(),
            layout()->minimumSize().height()};
}

void ClipTrimBar::resizeEvent(QResizeEvent* event) {
    RoundedPanel::resizeEvent(event);
    arrangeRows();
}

// Two rows put play, the track and the time under the name and the buttons; one row puts them
// after the name.
void ClipTrimBar::arrangeRows() {
    const bool two = width() < oneRowWidth();
    // Resizes that don't cross the threshold leave the layouts untouched.
    if (two == twoRows_) return;
    twoRows_ = two;
    const std::array<QWidget*, 3> moved = {playButton_, track_, timeLabel_};
    for (QWidget* widget : moved) {
        // Each widget sits in one of the two rows; removing it from the other has no effect, so
        // the current row need not be known.
        buttonsRow_->removeWidget(widget);
        trackRow_->removeWidget(widget);
    }
    // Looked up after the removals, which shift the indexes. On one row the three widgets go right
    // after the gap, before Set In; on two they start the empty track row.
    const int at = two ? 0 : buttonsRow_->indexOf(gap_) + 1;
    QHBoxLayout* row = two ? trackRow_ : buttonsRow_;
    for (std::size_t i = 0; i < moved.size(); ++i)
        row->insertWidget(at + static_cast<int>(i), moved[i], moved[i] == track_ ? 1 : 0,
                          Qt::AlignVCenter);
    // On one row the name has its whole width; on two it takes what the buttons leave, up to
    // that, and the gap takes the rest.
    name_->setMinimumWidth(two ? shortestNameWidth() : name_->maximumWidth());
    buttonsRow_->setStretch(buttonsRow_->indexOf(name_), two ? 1 : 0);
    buttonsRow_->setStretch(buttonsRow_->indexOf(gap_), two ? 1 : 0);
    updateGeometry();
}

// Whole minutes are split off and the rest is padded to two digits with one decimal: 125.34 gives
// 2 minutes and 5.34 seconds, shown as "2:05.3".
QString ClipTrimBar::formatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00.0");
    const auto minutes = static_cast<long long>(seconds) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%04.1f", minutes, seconds - 60.0 * double(minutes));
    return QString::fromLatin1(text);
}

// True when either end is trimmed by more than the slack. On a 10 s clip, 0.03 to 9.97 is no
// range, while 0.2 to 10 is one. An unknown length gives false.
bool ClipTrimBar::hasRange() const {
    return duration_ > 0 && (inPoint_ > kEndSlack || outPoint_ < duration_ - kEndSlack);
}

void ClipTrimBar::showEvent(QShowEvent* event) {
    RoundedPanel::showEvent(event);
    // Copies the clip's state before the first tick, since the trim may have changed while the bar
    // was hidden and the poll does not reread the in point.
    syncFromClip();
    tick_.start(kPollInterval, [this] { pollPlayer(); });
}

void ClipTrimBar::hideEvent(QHideEvent* event) {
    tick_.stop();
    RoundedPanel::hideEvent(event);
}

// Zero stands for "not known yet", both without an item and for a length that is not finite;
// pollPlayer() keeps asking while it sees zero.
double ClipTrimBar::itemDuration() const {
    const double length = clip_->player().duration();
    return clip_->player().hasItem() && std::isfinite(length) ? length : 0;
}

double ClipTrimBar::playerTime() const {
    const double time = clip_->player().currentTime();
    return std::isfinite(time) && time >= 0 ? time : 0;
}

void ClipTrimBar::syncFromClip() {
    duration_ = itemDuration();
    inPoint_ = clip_->trimStart();
    const auto end = clip_->trimEnd();
    // A clip without a trim end loops to its own end, so the out point becomes the duration, or
    // zero until that is known.
    outPoint_ = end ? *end : (duration_ > 0 ? duration_ : 0);
    playing_ = clip_->player().rate() > 0;
    now_ = playerTime();
    refresh();
}

void ClipTrimBar::pollPlayer() {
    // The length may arrive after the bar is shown. Once it is known this block is skipped, so a
    // poll never moves a handle the user is dragging.
    if (duration_ <= 0) {
        duration_ = itemDuration();
        // An out point set on the clip is kept; only a missing one is filled in with the new
        // length.
        if (outPoint_ <= 0 || (!clip_->trimEnd() && duration_ > 0)) outPoint_ = duration_;
    }
    // While scrubbing, the playhead stays under the pointer instead of jumping back to a player
    // that has not finished seeking. With no drag the optional is empty and compares unequal, so
    // the time is followed.
    if (dragging_ != DragTarget::scrub) now_ = playerTime();
    playing_ = clip_->player().rate() > 0;
    refresh();
}

void ClipTrimBar::togglePlay() {
    MoviePlayer& player = clip_->player();
    if (player.rate() > 0) {
        player.pause();
    } else {
        player.play();
    }
    // Read back from the player rather than assumed, so the icon shows what the player reports
    // after the call.
    playing_ = player.rate() > 0;
    refresh();
}

// Sends the local range to the clip. An out point within the slack of the end is sent as no end:
// on a 10 s clip, 9.97 is past 9.95 and becomes nullopt, while 9.9 is sent as it is.
void ClipTrimBar::commitTrim() {
    if (duration_ > 0 && outPoint_ >= duration_ - kEndSlack) {
        clip_->setTrim(inPoint_, std::nullopt);
    } else {
        clip_->setTrim(inPoint_, outPoint_);
    }
}

void ClipTrimBar::setInAtPlayhead() {
    // The point stops kMinimumRange short of the out point, so a playhead beyond it cannot turn
    // the range around. setOutAtPlayhead() mirrors this.
    inPoint_ = std::min(now_, outPoint_ - LoopingVideoSource::kMinimumRange);
    commitTrim();
    refresh();
}

void ClipTrimBar::setOutAtPlayhead() {
    outPoint_ = std::max(now_, inPoint_ + LoopingVideoSource::kMinimumRange);
    commitTrim();
    refresh();
}

void ClipTrimBar::resetTrim() {
    inPoint_ = 0;
    outPoint_ = duration_;
    clip_->setTrim(0, std::nullopt);
    refresh();
}

void ClipTrimBar::dragChanged(double x, double startX) {
    const auto g = track_->geometry();
    // A track without width has no scale, and the next line would divide by zero.
    if (g.width <= 0) return;
    // Maps pixels to seconds, holding the pointer inside the track: on a 200 pixel track of a 10 s
    // clip, x = 50 gives 2.5 s and x = 260 gives 10 s.
    const double t = g.length * std::clamp(x, 0.0, g.width) / g.width;
    // The target is picked once, from where the press began, and kept until release, so a handle
    // dragged across the other or over the playhead stays the one being moved. Where both handles
    // are within reach, the in handle wins.
    if (!dragging_) {
        if (std::abs(startX - g.inX) < kGrabDistance) {
            dragging_ = DragTarget::inHandle;
        } else if (std::abs(startX - g.outX) < kGrabDistance) {
            dragging_ = DragTarget::outHandle;
        } else {
            dragging_ = DragTarget::scrub;
        }
    }
    switch (*dragging_) {
        case DragTarget::scrub:
            now_ = t;
            clip_->player().seek(std::max(t, 0.0));
            break;
        case DragTarget::inHandle:
            inPoint_ = std::min(t, outPoint_ - LoopingVideoSource::kMinimumRange);
            break;
        case DragTarget::outHandle:
            outPoint_ = std::max(t, inPoint_ + LoopingVideoSource::kMinimumRange);
            break;
    }
    refresh();
}

void ClipTrimBar::dragEnded() {
    // A scrub has nothing to commit, as its seeks have already happened.
    if (dragging_ == DragTarget::inHandle || dragging_ == DragTarget::outHandle) commitTrim();
    // Clearing the target lets the poll follow the player again and makes the next press choose
    // afresh.
    dragging_.reset();
    refresh();
}

void ClipTrimBar::refresh() {
    playButton_->setIcon(symbolIcon(playing_ ? "pause.fill" : "play.fill"));
    playButton_->setToolTip(playing_ ? tr("Pause (scrub precisely while paused)") : tr("Play"));
    track_->setPositions({now_, duration_, inPoint_, outPoint_});
    timeLabel_->setText(formatTime(now_) + QStringLiteral(" / ") + formatTime(duration_));
    // Follows the local points, so the button can change state during a drag, before the trim is
    // committed.
    const bool range = hasRange();
    saveButton_->setEnabled(range);
    saveButton_->setToolTip(range
                                ? tr("Export the trimmed range as a NEW clip in the media library")
                                : tr("Set an in/out range first"));
}

}  // namespace qm
