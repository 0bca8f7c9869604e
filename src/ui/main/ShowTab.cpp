#include "ui/main/ShowTab.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "scene/BaseSource.h"
#include "sources/CaptureQuality.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SourceGridView.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/FilterField.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/main/ShowTabRules.h"
#include "ui/panels/AssetInUseAlert.h"

namespace qm {

namespace {

QHBoxLayout* sectionHeader(const QString& title) {
    auto* header = new QHBoxLayout;
    auto* label = new QLabel(title);
    label->setFont(Font::sectionTitle());
    header->addWidget(label);
    header->addStretch(1);
    return header;
}

}  // namespace

ShowTab::ShowTab(AppModel& model, const HostClock& clock,
                 std::function<void(const QString&)> openWindow, MediaGridFactory makeMediaGrid,
                 QWidget* parent)
    : QWidget(parent), model_(model), clock_(clock), makeMediaGrid_(std::move(makeMediaGrid)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* sources = sectionHeader(QStringLiteral("Sources"));
    studio_ = new QPushButton(symbolIcon("photo.stack"), QStringLiteral("Studio"));
    studio_->setToolTip(QStringLiteral(
        "Browse, audition and prep every asset — search, trim, cue animations, add to deck"));
    connect(studio_, &QPushButton::clicked, this,
            [openWindow = std::move(openWindow)] { openWindow(QStringLiteral("qm-studio")); });
    sources->addWidget(studio_);
    column->addLayout(sources);
    gridHolder_ = new QVBoxLayout;
    column->addLayout(gridHolder_);

    mediaSection_ = new QWidget;
    auto* media = new QVBoxLayout(mediaSection_);
    media->setContentsMargins(0, 0, 0, 0);
    media->setSpacing(16);
    auto* mediaHeader = sectionHeader(QStringLiteral("Media"));
    auto* filterBox = new RoundedPanel(RoundedPanel::blackAt(20), 12);
    auto* filterRow = new QHBoxLayout(filterBox);
    filterRow->setContentsMargins(8, 4, 8, 4);
    auto* filter = new FilterField(QStringLiteral("Filter media"), 160);
    filterRow->addWidget(filter);
    filter_ = filter->field();
    clear_ = filter->clearButton();
    mediaHeader->addWidget(filterBox);
    media->addLayout(mediaHeader);
    mediaHolder_ = new QVBoxLayout;
    media->addLayout(mediaHolder_);
    column->addWidget(mediaSection_);
    connect(filter_, &QLineEdit::textChanged, this, &ShowTab::rebuildMedia);

    auto* refresh = new CoalescedRefresh(this, [this] {
        rebuildSources();
        rebuildMedia();
    });
    refresh->watch(&model_.library(), &SourceLibrary::sourcesChanged);
    refresh->watch(&model_.library(), &SourceLibrary::mediaNamesChanged);
    refresh->watch(&model_.settings(), &StudioSettings::settingsChanged);
    refresh->watch(&model_.switcher(), &SwitcherEngine::previewSceneChanged);
    rebuildSources();
    rebuildMedia();
}

void ShowTab::rebuildSources() {
    deleteLayoutItems(*gridHolder_);
    AppModel& model = model_;
    SourceGridView::Actions actions;
    actions.onSelect = [&model](const std::shared_ptr<BaseSource>& source) {
        model.switcher().addSourceLayer(source->id(), true);
    };
    actions.selectedID = previewHighlight(model_.switcher().previewScene());
    actions.captureQuality = [&model](const std::string& id) {
        return captureQualityFor(model.settings().captureQualities(), id);
    };
    actions.onSetQuality = [&model](const std::string& id, CaptureQuality quality) {
        model.settings().setCaptureQuality(quality, id);
    };
    actions.onRestart = [&model](const std::string& id) { model.library().restartSource(id); };
    actions.isParked = [&model](const std::string& id) {
        return model.library().isSourceParked(id);
    };
    actions.onMakeCue = [&model](const std::string& id) {
        model.cues().makeDeckCueFromMedia(id, true, true);
    };
    grid_ =
        new SourceGridView(model_.library().liveInputSources(), model_.engine(), clock_, actions);
    gridHolder_->addWidget(grid_);
    grid_->show();
}

void ShowTab::rebuildMedia() {
    const auto library = model_.library().mediaLibrarySources();
    mediaSection_->setVisible(!library.empty());
    deleteLayoutItems(*mediaHolder_);
    noMatch_ = nullptr;
    mediaGrid_ = nullptr;
    if (library.empty()) return;
    const auto media = filteredMedia(library, model_.library().mediaNames(), filter_->text());
    if (media.empty()) {
        noMatch_ = makePlainLabel(noMediaMatchText(filter_->text()));
        noMatch_->setFont(Font::bodyText());
        setForeground(*noMatch_, Foreground::secondary);
        mediaHolder_->addWidget(noMatch_);
        noMatch_->show();
        return;
    }
    mediaGrid_ =
        makeMediaGrid_(media, previewHighlight(model_.switcher().previewScene()), mediaActions());
    mediaHolder_->addWidget(mediaGrid_);
    mediaGrid_->show();
}

MediaGridView::Actions ShowTab::mediaActions() {
    AppModel& model = model_;
    MediaGridView::Actions actions;
    actions.name = [&model](const BaseSource& source) {
        const auto named = model.library().mediaNames().find(source.id());
        return QString::fromStdString(
            named != model.library().mediaNames().end() ? named->second : source.displayName());
    };
    actions.onSelect = [&model](const std::shared_ptr<BaseSource>& source) {
        model.switcher().addSourceLayer(source->id(), true);
    };
    actions.onRename = [&model](const std::string& id, const QString& name) {
        model.library().renameSource(id, name.toStdString());
    };
    actions.onDelete = [this](const std::shared_ptr<BaseSource>& source) { requestDelete(source); };
    actions.onMakeCue = [&model](const std::string& id) {
        model.cues().makeDeckCueFromMedia(id, true, true);
    };
    return actions;
}

void ShowTab::requestDelete(const std::shared_ptr<BaseSource>& source) {
    const auto usages = model_.library().usesOfSource(source->id());
    if (usages.empty()) {
        model_.library().removeSource(source);
        return;
    }
    if (inUseAlert_) inUseAlert_->close();
    const std::string id = source->id();
    inUseAlert_ = openAssetInUseAlert(*this, usages, [this, id] {
        if (auto still = model_.library().sourceWithID(id)) model_.library().removeSource(still);
    });
}

}  // namespace qm
