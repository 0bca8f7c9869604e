/*
 * Builds the page once as a single column and afterwards replaces only the health rows. The
 * constructor fixes the order of header, rows, audio, streams and the optional panel, then ties
 * the facts' change signal to rebuildRows() and calls it once directly. The audio and stream
 * sections get their engines here and are not touched again by this class.
 */
#include "ui/main/StatusTab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/main/AudioHealthSection.h"
#include "ui/main/BuildStamp.h"
#include "ui/main/StatusFactsSource.h"
#include "ui/main/StatusPageText.h"
#include "ui/main/StatusRowView.h"
#include "ui/main/StreamStatusSection.h"
#include "ui/panels/PanelDivider.h"

namespace qm {

namespace {

constexpr int kMaxRowWidth = 420;

void addDivider(QVBoxLayout& column) {
    column.addSpacing(4);
    column.addWidget(makePanelDivider());
    column.addSpacing(4);
}

}  // namespace

StatusTab::StatusTab(StatusFactsSource& facts, Engines engines, QWidget* aiUsagePanel,
                     QWidget* parent)
    : QWidget(parent), facts_(facts) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Status"));
    title->setFont(Font::sectionTitle());
    header->addWidget(title);
    header->addStretch(1);
    build_ = new QLabel(QStringLiteral("Build ") + buildStamp());
    build_->setFont(Font::detailText());
    setForeground(*build_, Foreground::tertiary);
    build_->setToolTip(QStringLiteral(
        "When this app binary was built — compare across machines to spot a stale install"));
    header->addWidget(build_);
    column->addLayout(header);

    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    // Nested in the page's column before any row is added, so that rows put into it become
    // children of this page.
    column->addLayout(rows_);
    addDivider(*column);
    audio_ = new AudioHealthSection(engines.mixer, engines.clock);
    column->addWidget(audio_);
    addDivider(*column);
    streams_ = new StreamStatusSection(engines.streaming, engines.destinations, engines.wallClock);
    column->addWidget(streams_);
    addDivider(*column);
    // The panel may be null, and its place is then left out. Otherwise adding it to the column
    // makes this page its parent and owner.
    if (aiUsagePanel) column->addWidget(aiUsagePanel);
    column->addStretch(1);

    auto* refresh = new CoalescedRefresh(this, [this] { rebuildRows(); });
    refresh->watch(&facts_, &StatusFactsSource::changed);
    rebuildRows();
}

// The list is read from the layout on each call. Don't keep the pointers: the next rebuildRows()
// replaces the rows.
std::vector<StatusRowView*> StatusTab::rows() const { return statusRowsIn(*rows_); }

void StatusTab::rebuildRows() {
    // Old rows go first, since the loop below only appends and would otherwise leave both sets on
    // the page.
    deleteLayoutItems(*rows_);
    for (const auto& row : statusRows(facts_.facts())) {
        auto* view =
            new StatusRowView(row.ok ? themeColor(ThemeColor::green) : themeColor(ThemeColor::grey),
                              row.label, row.value);
        view->setMaximumWidth(kMaxRowWidth);
        rows_->addWidget(view);
        // A child added to a page already on screen starts hidden until the layout's queued show
        // runs; this shows it at once. It must follow addWidget(), as a widget without a parent
        // would open as its own window.
        view->show();
    }
}

}  // namespace qm
