/*
 * Builds one clickable card per canvas size and keeps the marked card in step with the settings. A
 * click goes through choose() to the settings and not to the cards; the settings signal then
 * leads, through the coalesced redraw, to refresh(), which marks the card of the stored size. The
 * recording signal takes the same path to show or hide the notice. The widget arrays are indexed
 * by the numeric value of CanvasSize, so those values must stay within 0 to 2.
 */
#include "shell/onboarding/CanvasPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/RecordingController.h"
#include "app/StudioSettings.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/PageHeader.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

QString cardName(CanvasSize size) {
    switch (size) {
        case CanvasSize::hd1080:
            return QStringLiteral("1080p");
        case CanvasSize::qhd1440:
            return QStringLiteral("1440p");
        case CanvasSize::uhd4k:
            return QStringLiteral("4K");
    }
    return {};
}

// A 16:9 well `height` high, centred in an area 86 high, labelled with the size in pixels.
class CanvasPreview : public QWidget {
  public:
    // The ignored width lets the card decide how wide the preview is. The fixed height keeps the
    // names below level across the cards although the wells differ in height.
    CanvasPreview(int height, QString label) : height_(height), label_(std::move(label)) {
        setFixedHeight(86);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QRectF well() const {
        // Takes the wanted height unless a 16:9 well that high would be wider than the widget. At
        // width 160 the limit is 90, so a height of 62 stays and gives a well about 110 wide, 12
        // from the top. At width 100 the limit is 56.25, and the well shrinks to 100 by 56.25.
        const qreal h = std::min<qreal>(height_, width() * 9.0 / 16.0);
        const qreal w = h * 16.0 / 9.0;
        return QRectF((width() - w) / 2, (86 - h) / 2, w, h);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(well(), 6, 6);
        painter.fillPath(shape, obWell());
        painter.setFont(obMonoFont(11, QFont::DemiBold));
        painter.setPen(obText());
        // Centred on the whole widget, which shares its centre with the well, so the text is not
        // confined to a narrow well.
        painter.drawText(QRectF(rect()), Qt::AlignCenter, label_);
    }

  private:
    int height_;
    QString label_;
};

// The "RECOMMENDED" capsule.
class RecommendedChip : public QLabel {
  public:
    RecommendedChip() : QLabel(QStringLiteral("RECOMMENDED")) {
        setFont(obFont(9, QFont::Black));
        setObLabelColor(*this, obPrimaryLabel());
        // The margins become the capsule's padding, since the capsule is painted over the label's
        // whole rectangle.
        setContentsMargins(6, 2, 6, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner scope ends this painter before QLabel opens its own, because a widget can
            // have just one active painter at a time. The capsule goes first so that the text
            // lands on top of it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath capsule;
            const QRectF box(rect());
            capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.fillPath(capsule, obAccent());
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

CanvasPage::CanvasPage(StudioSettings& settings, RecordingController& recording, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      recording_(recording),
      notice_(makeObLabel(QString::fromUtf8(kRecordingNotice), obFont(12),
                          themeColor(ThemeColor::orange), true)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(
        QStringLiteral("Pick your canvas"),
        QStringLiteral("The resolution of the composite — recordings, NDI and monitors all follow "
                       "it. The virtual camera always sends 1080p to calls, downscaled from the "
                       "canvas.")));
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    for (CanvasSize size : kAllCanvasSizes) {
        // cardContent() also stores the preview, name and chip of this size, so they are in place
        // before refresh() uses the names.
        auto* card = new ObCard(cardContent(size));
        card->setClickable(true);
        card->setAccessibleName(cardName(size));
        // The size is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(card, &ObCard::clicked, this, [this, size] { choose(size); });
        cards_[std::size_t(size)] = card;
        row->addWidget(card, 1, Qt::AlignTop);
    }
    column->addLayout(row);
    // The gap above the notice is part of the label and not of the layout, so it disappears
    // together with the hidden notice.
    notice_->setContentsMargins(0, 14, 0, 0);
    column->addWidget(notice_);
    column->addStretch(1);
    QLabel* footnote =
        makeObLabel(QStringLiteral("1080p is the right call for most shows — 1440p and 4K look "
                                   "great but cost GPU, memory and disk."),
                    obFont(12), obMuted(), true);
    footnote->setContentsMargins(0, 0, 0, 8);
    column->addWidget(footnote);

    auto* redraw = new CoalescedRefresh(this, [this] { refresh(); });
    redraw->watch(&settings_, &StudioSettings::settingsChanged);
    redraw->watch(&recording_, &RecordingController::recordingStateChanged);
    refresh();
}

// Returns a widget without a parent; the ObCard built around it adopts it through its layout.
QWidget* CanvasPage::cardContent(CanvasSize size) {
    const std::size_t index = std::size_t(size);
    const CanvasDimensions pixels = dimensions(size);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* preview = new CanvasPreview(kPreviewHeights[index],
                                      QStringLiteral("%1×%2").arg(pixels.width).arg(pixels.height));
    previews_[index] = preview;
    column->addWidget(preview);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    // Stretches on both sides centre the name and its chip as one group.
    nameRow->addStretch(1);
    names_[index] = makeObLabel(cardName(size), obFont(14, QFont::Bold), obText());
    nameRow->addWidget(names_[index], 0, Qt::AlignVCenter);
    // The other sizes keep the null entry from the array's initialiser, so chip() returns null for
    // them.
    if (size == CanvasSize::hd1080) {
        chips_[index] = new RecommendedChip;
        nameRow->addWidget(chips_[index], 0, Qt::AlignVCenter);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    return content;
}

void CanvasPage::choose(CanvasSize size) {
    // Checked at the moment of the click, because the cards stay clickable during a recording.
    if (recording_.isRecording()) return;
    settings_.setCanvasSize(size);
}

void CanvasPage::refresh() {
    for (CanvasSize size : kAllCanvasSizes) {
        // The selection is read back from the settings, so the cards show the stored size and not
        // the last click.
        const bool selected = settings_.canvasSize() == size;
        cards_[std::size_t(size)]->setSelected(selected);
        setObLabelColor(*names_[std::size_t(size)], selected ? obAccent() : obText());
    }
    notice_->setVisible(recording_.isRecording());
}

}  // namespace qm
