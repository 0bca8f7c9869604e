/*
 * Builds one library row in its constructor from the values handed in, left to right: picture,
 * kind symbol, name, then the optional cue badge and parked dot. The row has no setters for the
 * name, the selection or the parked state, so a change to one of them needs a new row. Painting
 * only adds the selection fill, which lies behind the child widgets.
 */
#include "ui/studio/CompactMediaRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "ui/editing/SourceThumbnail.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The small picture on black with rounded corners.
class RoundedPicture : public QWidget {
  public:
    explicit RoundedPicture(GpuPreviewView* picture) : picture_(picture) {
        setFixedSize(CompactMediaRow::kPictureWidth, CompactMediaRow::kPictureHeight);
        // Mouse events pass through, so a click on the picture reaches the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(picture_);
    }

  protected:
    // The child view covers this widget, so corners painted here would lie hidden under it; a mask
    // clips the child as well. It is cut from the current size, hence the work on resize.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

  private:
    GpuPreviewView* picture_;
};

}  // namespace

CompactMediaRow::CompactMediaRow(const std::shared_ptr<BaseSource>& source,
                                 const CompositorEngine& engine, const HostClock& clock,
                                 const QString& name, bool selected, bool parked,
                                 std::optional<QString> cueName, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    // The margins of 3 above and below the 30 pixel picture add up to kHeight, 36, so these
    // numbers must change together.
    line->setContentsMargins(6, 3, 6, 3);
    line->setSpacing(8);
    picture_ = makeLiveSourcePicture(source, engine, clock);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(new RoundedPicture(picture_));

    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(qm::symbol(source->kind()), 10,
                                   foregroundColor(Foreground::secondary), devicePixelRatioF()));
    line->addWidget(symbol);
    auto* label = makePlainLabel(name);
    label->setFont(textFont(TextStyle::caption));
    // With the Ignored policy and a minimum of 1, a long name is cut off instead of widening the
    // row.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    if (cueName) {
        auto* badgeIcon = new QLabel;
        badgeIcon->setPixmap(
            symbolPixmap("sparkles.tv", 9, themeColor(ThemeColor::teal), devicePixelRatioF()));
        line->addWidget(badgeIcon);
        cueBadge_ = makePlainLabel(*cueName);
        cueBadge_->setFont(systemFont(9, QFont::Bold));
        setTextColor(*cueBadge_, themeColor(ThemeColor::teal));
        line->addWidget(cueBadge_);
    }
    if (parked) {
        auto* dot = new StatusDot(5, 0);
        QColor grey = foregroundColor(Foreground::secondary);
        // Halves whatever alpha the theme colour already has: 0.6 would become 0.3.
        grey.setAlphaF(grey.alphaF() * 0.5);
        dot->setColor(grey, false);
        dot->setToolTip(QString::fromUtf8(SourceThumbnail::kParkedHelp));
        parkedDot_ = dot;
        line->addWidget(dot);
    }
}

void CompactMediaRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = themeColor(ThemeColor::accent);
    fill.setAlphaF(0.22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace qm
