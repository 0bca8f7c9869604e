/*
 * Lists the stream destinations by joining three sources: the store gives the destinations and
 * their order, the engine gives each one's state, and its health model gives the figures, looked
 * up by destination id. A change in any of the three leads to rebuild(), which discards the rows
 * and makes them again from current values. The wording and colours of a line are chosen by
 * streamStatusLine(), and this code turns them into widgets.
 */
#include "ui/main/StreamStatusSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/ReferenceDate.h"
#include "base/WallClock.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/main/StatusPageText.h"
#include "ui/main/StatusRowView.h"
#include "ui/panels/StreamColors.h"

namespace qm {

namespace {

constexpr int kMaxRowWidth = 560;

QColor lineColor(StreamLineColor color) {
    switch (color) {
        case StreamLineColor::secondary:
            return foregroundColor(Foreground::secondary);
        case StreamLineColor::orange:
            return themeColor(ThemeColor::orange);
        case StreamLineColor::red:
            return themeColor(ThemeColor::red);
    }
    // Reached only by a value outside the enumerators above; the result is then an invalid QColor.
    return {};
}

}  // namespace

StreamStatusSection::StreamStatusSection(StreamingEngine& engine, StreamDestinationStore& store,
                                         const WallClock& wallClock, QWidget* parent)
    : QWidget(parent), engine_(engine), store_(store), wallClock_(wallClock) {
    setMaximumWidth(kMaxRowWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(statusSectionHeader(*this, "dot.radiowaves.left.and.right",
                                          themeColor(ThemeColor::purple),
                                          QStringLiteral("Streams")));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);

    auto* refresh = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh->watch(&store_, &StreamDestinationStore::destinationsChanged);
    refresh->watch(&engine_, &StreamingEngine::statesChanged);
    refresh->watch(&engine_.health(), &StreamHealthModel::healthChanged);
    // Fills the section straight away, without waiting for a first change signal.
    rebuild();
}

// Empty when there are no destinations, as the hint shown in that case is a plain label and not a
// status row.
std::vector<StatusRowView*> StreamStatusSection::rows() const { return statusRowsIn(*rows_); }

void StreamStatusSection::rebuild() {
    deleteLayoutItems(*rows_);
    // No early return is needed after the hint, since the loop below then has nothing to go
    // through.
    if (store_.destinations().empty()) {
        auto* empty = new QLabel(QString::fromUtf8(kEmptyText));
        empty->setWordWrap(true);
        empty->setFont(Font::detailText());
        setForeground(*empty, Foreground::secondary);
        rows_->addWidget(empty);
        empty->show();
    }
    // Read once before the loop so that each row is worked out against the same moment.
    const auto now = timeFromReferenceDate(wallClock_.now());
    const auto& figures = engine_.health().health();
    for (const auto& destination : store_.destinations()) {
        std::optional<StreamHealth> health;
        // A destination without figures keeps an empty optional, which is passed on as such, so
        // missing figures are not mistaken for zeros.
        if (auto it = figures.find(destination.id); it != figures.end()) health = it->second;
        const auto line = streamStatusLine(destination, engine_.state(destination.id), health, now);
        auto* row = new StatusRowView(streamDotQColor(line.dot),
                                      QString::fromStdString(destination.name), line.text);
        setTextColor(*row->value(), lineColor(line.color));
        auto* canvas = makePlainLabel(line.canvasLabel);
        canvas->setObjectName(QStringLiteral("CanvasLabel"));
        canvas->setFont(Font::detailText());
        setForeground(*canvas, Foreground::tertiary);
        // Index 2 makes the canvas label the third item of the row's layout. The cast is unchecked
        // and relies on StatusRowView using a QHBoxLayout, so a change to that row's layout has to
        // be matched here.
        static_cast<QHBoxLayout*>(row->layout())->insertWidget(2, canvas);
        rows_->addWidget(row);
        row->show();
    }
}

}  // namespace qm
