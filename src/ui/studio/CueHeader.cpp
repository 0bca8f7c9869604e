/*
 * Shows the cue of the selected asset and holds no copy of it between refreshes: rebuild() empties
 * the strip and fills it again from the studio model, or hides the whole widget when there is no
 * cue. The fire store and the studio model both trigger it through one CoalescedRefresh, and the
 * constructor calls it once directly for the first content. The strip's row layout must exist
 * before that call, because rebuild() casts strip_->layout() without a check.
 */
#include "ui/studio/CueHeader.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "app/MediaStudioModel.h"
#include "media/FireGraphicStore.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

CueHeader::CueHeader(MediaStudioModel& studio, QWidget* parent)
    : QWidget(parent), studio_(studio), strip_(new QWidget) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(strip_);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* refresh = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh->watch(&studio_.model().fireStore(), &FireGraphicStore::graphicsChanged);
    refresh->watch(&studio_, &MediaStudioModel::stateChanged);
    rebuild();
}

void CueHeader::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(strip_->layout());
    deleteLayoutItemsLater(*row);
    // These point into the row just emptied, so they are cleared before the early return below;
    // the accessors then give null for parts that are not shown.
    title_ = nullptr;
    picker_ = nullptr;
    summary_ = nullptr;
    settings_ = nullptr;
    const auto& selected = studio_.state().selectedID;
    const auto cue = selected ? studio_.cueForAsset(*selected) : std::nullopt;
    setVisible(cue.has_value());
    if (!cue) return;
    // Copied because the Settings handler keeps it after the selection in the state may have
    // changed.
    const std::string sourceID = *selected;
    const auto cues = cuesUsing(studio_.model(), sourceID);

    auto* symbol = new QLabel;
    symbol->setPixmap(
        symbolPixmap("sparkles.tv", 14, themeColor(ThemeColor::teal), devicePixelRatioF()));
    row->addWidget(symbol);
    auto* textColumn = new QWidget;
    auto* texts = new QVBoxLayout(textColumn);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    if (cues.size() > 1) {
        picker_ = new QComboBox;
        picker_->setMaximumWidth(kPickerMaxWidth);
        picker_->setFont(textFont(TextStyle::caption));
        for (const FireGraphic& each : cues) {
            picker_->addItem(QString::fromStdString(each.name),
                             QString::fromStdString(each.id.toString()));
            // The item just added is the last one, so count() - 1 is its index.
            if (each.id == cue->id) picker_->setCurrentIndex(picker_->count() - 1);
        }
        MediaStudioModel& target = studio_;
        // The handler owns a copy of the list the items were made from, in the same order, so item
        // 2 is cues[2] even if the store changes meanwhile. The activated signal comes from the
        // user's choice, not from setCurrentIndex.
        connect(picker_, &QComboBox::activated, this, [&target, cues](int index) {
            target.setSelectedCueID(cues[static_cast<std::size_t>(index)].id);
        });
        texts->addWidget(picker_, 0, Qt::AlignLeft);
    } else {
        title_ = makePlainLabel(QString::fromStdString(cue->name));
        QFont bold = textFont(TextStyle::caption);
        bold.setBold(true);
        title_->setFont(bold);
        title_->setMinimumWidth(1);
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title_);
    }
    summary_ = new QLabel(cueSummary(*cue));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(textFont(TextStyle::caption2));
    summary_->setMinimumWidth(1);
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setForeground(*summary_, Foreground::secondary);
    texts->addWidget(summary_);
    row->addWidget(textColumn, 1);
    settings_ = new QPushButton(QStringLiteral("Settings…"));
    settings_->setAutoDefault(false);
    settings_->setFont(textFont(TextStyle::caption));
    MediaStudioModel& target = studio_;
    connect(settings_, &QPushButton::clicked, this, [&target, sourceID] {
        // Looks the cue up again at the click, so the settings open on its present state, and
        // nothing happens if the asset no longer has one.
        if (const auto now = target.cueForAsset(sourceID)) target.openCueSettings(*now);
    });
    row->addWidget(settings_);
}

void CueHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor teal = themeColor(ThemeColor::teal);
    teal.setAlphaF(0.08);
    // Strip only: the divider below stays untinted.
    painter.fillRect(strip_->geometry(), teal);
}

}  // namespace qm
