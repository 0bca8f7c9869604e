/*
 * Shows what AI generation has used today, this week and this month, with a bar for the monthly
 * cap when one is set. The constructor lays out the fixed rows and keeps pointers to the changing
 * labels and the bar; refresh alone fills them, from totals the usage store works out. It runs at
 * the end of construction, on the store's change signals and when the panel is shown again. The
 * panel writes nothing to the store.
 */
#include "ui/panels/AIUsagePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ai/AIUsageStore.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

namespace {
constexpr int kMaxWidth = 420;

QLabel* makeSecondary(const QFont& font) {
    auto* label = new QLabel;
    label->setFont(font);
    setForeground(*label, Foreground::secondary);
    return label;
}
}  // namespace

AIUsagePanel::AIUsagePanel(AIUsageStore& usage, QWidget* parent) : QWidget(parent), usage_(usage) {
    setObjectName(QStringLiteral("AIUsagePanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = makeAITitleRow("sparkles", QStringLiteral("AI usage"));
    header->addStretch(1);
    column->addLayout(header);

    const QString periods[] = {QStringLiteral("Today"), QStringLiteral("This week"),
                               QStringLiteral("This month")};
    // The index ties a row to its figures: refresh lists its periods in this same order, so a
    // change to one list needs the same change in the other.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QWidget;
        row->setMaximumWidth(kMaxWidth);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(periods[i]);
        label->setFont(Font::bodyText());
        layout->addWidget(label);
        layout->addStretch(1);
        totals_[i] = makeSecondary(Font::bodyText());
        layout->addWidget(totals_[i]);
        column->addWidget(row);
    }

    cap_ = new QWidget;
    cap_->setMaximumWidth(kMaxWidth);
    auto* cap = new QVBoxLayout(cap_);
    cap->setContentsMargins(0, 0, 0, 0);
    cap->setSpacing(2);
    auto* labels = new QHBoxLayout;
    auto* capLabel = makeSecondary(Font::detailText());
    capLabel->setText(QStringLiteral("Monthly cap"));
    labels->addWidget(capLabel);
    labels->addStretch(1);
    capValue_ = makeSecondary(Font::detailText());
    labels->addWidget(capValue_);
    cap->addLayout(labels);
    capBar_ = new QProgressBar;
    // The range must use the same maximum that capBarValue scales to, or the bar would show a
    // wrong share.
    capBar_->setRange(0, kCapBarMaximum);
    capBar_->setTextVisible(false);
    capBar_->setFixedHeight(6);
    cap->addWidget(capBar_);
    column->addWidget(cap_);

    auto* refresher = new CoalescedRefresh(this, [this] { refresh(); });
    refresher->watch(&usage_, &AIUsageStore::changed);
    refresher->watch(&usage_, &AIUsageStore::monthlyCostLimitChanged);
    refresh();
}

void AIUsagePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A new day, week or month may have begun while the panel was away.
    if (!event->spontaneous()) refresh();
}

void AIUsagePanel::refresh() {
    // All three totals are asked for anew on each pass, since their periods move with the clock.
    // Three generations with 1200 input and 300 output tokens at a cost of 0.04 read "3 gen · 1500
    // tok · $0.04".
    const UsageTotals periods[] = {usage_.cost(usage_.startOfToday()), usage_.costThisWeek(),
                                   usage_.costThisMonth()};
    for (int i = 0; i < 3; ++i) totals_[i]->setText(usageTotalsText(periods[i]));
    const auto& limit = usage_.monthlyCostLimit();
    cap_->setVisible(limit.has_value());
    // Without a limit there is nothing to dereference below; the hidden bar and label simply keep
    // their last values.
    if (!limit) return;
    // Index 2 is the month, the period the cap applies to. A cost of 1.25 against a limit of 5
    // sets the bar to 250 of 1000 and the label to "$1.25 of $5.00".
    const double cost = periods[2].cost;
    capBar_->setValue(capBarValue(cost, *limit));
    capValue_->setText(capValueLabel(cost, *limit));
}

}  // namespace qm
