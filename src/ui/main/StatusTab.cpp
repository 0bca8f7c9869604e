#include "ui/main/StatusTab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/main/AudioHealthSection.h"
#include "ui/main/BuildStamp.h"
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

StatusTab::StatusTab(AppModel& model, const HostClock& clock, QWidget* aiUsagePanel,
                     QWidget* parent)
    : QWidget(parent), model_(model) {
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
    column->addLayout(rows_);
    addDivider(*column);
    audio_ = new AudioHealthSection(model_.audioMixer(), clock);
    column->addWidget(audio_);
    addDivider(*column);
    streams_ =
        new StreamStatusSection(model_.streaming(), model_.streamStore(), model_.wallClock());
    column->addWidget(streams_);
    addDivider(*column);
    if (aiUsagePanel) column->addWidget(aiUsagePanel);
    column->addStretch(1);

    auto* refresh = new CoalescedRefresh(this, [this] { rebuildRows(); });
    refresh->watch(&model_.devices(), &DeviceCatalog::extensionStatusChanged);
    refresh->watch(&model_, &AppModel::sourcesChanged);
    refresh->watch(&model_.watchers(), &Watchers::ndiSourceNamesChanged);
    refresh->watch(&model_, &AppModel::ndiSendingChanged);
    refresh->watch(&model_, &AppModel::audioDriverInstalledChanged);
    refresh->watch(&model_, &AppModel::settingsChanged);
    refresh->watch(&model_.recording(), &RecordingController::recordingStateChanged);
    refresh->watch(&model_.stats(), &StatusStats::changed);
    rebuildRows();
}

std::vector<StatusRowView*> StatusTab::rows() const { return statusRowsIn(*rows_); }

void StatusTab::rebuildRows() {
    StatusFacts facts;
    facts.extensionStatus = model_.devices().extensionStatus();
    facts.audioDriverInstalled = model_.audioDriverInstalled();
    facts.ndiSending = model_.ndiSending();
    facts.ndiSourceCount = model_.watchers().ndiSourceNames().size();
    facts.ndiAvailable = model_.ndiAvailable();
    facts.sourceCount = model_.sources().size();
    facts.isRecording = model_.recording().isRecording();
    facts.isCapturingLoop = model_.recording().isCapturingLoop();
    deleteLayoutItems(*rows_);
    for (const auto& row : statusRows(facts)) {
        auto* view =
            new StatusRowView(row.ok ? themeColor(ThemeColor::green) : themeColor(ThemeColor::grey),
                              row.label, row.value);
        view->setMaximumWidth(kMaxRowWidth);
        rows_->addWidget(view);
        view->show();
    }
}

}  // namespace qm
