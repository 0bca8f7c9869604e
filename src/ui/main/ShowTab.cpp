/*
 * Builds the page's fixed parts once, then refills two holder layouts whenever the sources, the
 * media names, the settings or the Preview scene change. A refill discards the old widgets and
 * makes new ones from the current state, so the grid pointers are replaced each time. Typing in
 * the filter refills the media half only. Tile and card actions call the studio's objects
 * directly, except delete, which goes through this page so that it can ask first.
 */
#include "ui/main/ShowTab.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CueController.h"
#include "app/SourceLibrary.h"
#include "app/StudioSettings.h"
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

// The returned layout and its label have no parent yet; the caller takes them over by adding the
// header to a layout, after any further widgets of its own.
QHBoxLayout* sectionHeader(const QString& title) {
    auto* header = new QHBoxLayout;
    auto* label = new QLabel(title);
    label->setFont(Font::sectionTitle());
    header->addWidget(label);
    header->addStretch(1);
    return header;
}

}  // namespace

// The studio struct and the clock are held as references, so the objects behind them must outlive
// the page.
ShowTab::ShowTab(Studio studio, const HostClock& clock,
                 std::function<void(const QString&)> openWindow, MediaGridFactory makeMediaGrid,
                 QWidget* parent)
    : QWidget(parent), studio_(studio), clock_(clock), makeMediaGrid_(std::move(makeMediaGrid)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* sources = sectionHeader(QStringLiteral("Sources"));
    studioButton_ = new QPushButton(symbolIcon("photo.stack"), QStringLiteral("Studio"));
    studioButton_->setToolTip(QStringLiteral(
        "Browse, audition and prep every asset — search, trim, cue animations, add to deck"));
    connect(studioButton_, &QPushButton::clicked, this,
            [openWindow = std::move(openWindow)] { openWindow(QStringLiteral("qm-studio")); });
    sources->addWidget(studioButton_);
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
    // The signal's text is dropped because rebuildMedia reads the field itself, which lets the
    // same method serve the refresh below.
    connect(filter_, &QLineEdit::textChanged, this, &ShowTab::rebuildMedia);

    // Both halves are rebuilt whichever signal fired, as the Preview highlight and the list of
    // sources feed both.
    auto* refresh = new CoalescedRefresh(this, [this] {
        rebuildSources();
        rebuildMedia();
    });
    refresh->watch(&studio_.library, &SourceLibrary::sourcesChanged);
    refresh->watch(&studio_.library, &SourceLibrary::mediaNamesChanged);
    refresh->watch(&studio_.settings, &StudioSettings::settingsChanged);
    refresh->watch(&studio_.main, &SwitcherEngine::previewSceneChanged);
    // The signals report later changes only, so the first fill is made here, once the holders and
    // the filter field that the rebuilds use exist.
    rebuildSources();
    rebuildMedia();
}

void ShowTab::rebuildSources() {
    deleteLayoutItems(*gridHolder_);
    // Copying the struct copies references, so the actions act on the live studio objects without
    // capturing this page.
    Studio studio = studio_;
    SourceGridView::Actions actions;
    actions.onSelect = [studio](const std::shared_ptr<BaseSource>& source) {
        studio.main.addSourceLayer(source->id(), true);
    };
    // The highlight is a value fixed when the grid is made, which is why a change of the Preview
    // scene has to rebuild it. The quality and parked state below are looked up whenever the grid
    // asks.
    actions.selectedID = previewHighlight(studio_.main.previewScene());
    actions.captureQuality = [studio](const std::string& id) {
        return captureQualityFor(studio.settings.captureQualities(), id);
    };
    actions.onSetQuality = [studio](const std::string& id, CaptureQuality quality) {
        studio.settings.setCaptureQuality(quality, id);
    };
    actions.onRestart = [studio](const std::string& id) { studio.library.restartSource(id); };
    actions.isParked = [studio](const std::string& id) {
        return studio.library.isSourceParked(id);
    };
    actions.onMakeCue = [studio](const std::string& id) {
        studio.cues.makeDeckCueFromMedia(id, true, true);
    };
    grid_ = new SourceGridView(studio_.library.liveInputSources(), studio_.engine, clock_, actions);
    gridHolder_->addWidget(grid_);
    // A widget added to a page already on screen is not visible at once, so it is shown
    // explicitly.
    grid_->show();
}

// Ends in one of three states: section hidden for an empty library, the no-match line, or the
// grid. At most one of noMatch_ and mediaGrid_ is set afterwards.
void ShowTab::rebuildMedia() {
    const auto library = studio_.library.mediaLibrarySources();
    // Visibility follows the whole library, not the filtered list; otherwise a filter without
    // matches would hide the very field needed to change it.
    mediaSection_->setVisible(!library.empty());
    deleteLayoutItems(*mediaHolder_);
    // Cleared before the early returns, so the accessors don't hand out widgets that have just
    // been removed from the holder.
    noMatch_ = nullptr;
    mediaGrid_ = nullptr;
    if (library.empty()) return;
    const auto media = filteredMedia(library, studio_.library.mediaNames(), filter_->text());
    if (media.empty()) {
        noMatch_ = makePlainLabel(noMediaMatchText(filter_->text()));
        noMatch_->setFont(Font::bodyText());
        setForeground(*noMatch_, Foreground::secondary);
        mediaHolder_->addWidget(noMatch_);
        noMatch_->show();
        return;
    }
    mediaGrid_ =
        makeMediaGrid_(media, previewHighlight(studio_.main.previewScene()), mediaActions());
    mediaHolder_->addWidget(mediaGrid_);
    mediaGrid_->show();
}

// Delete captures this page, because the alert belongs to it; the other actions capture only the
// copied studio references. The name is looked up on each call, so a renamed item gives its
// library name and others their display name.
MediaGridView::Actions ShowTab::mediaActions() {
    Studio studio = studio_;
    MediaGridView::Actions actions;
    actions.name = [studio](const BaseSource& source) {
        const auto named = studio.library.mediaNames().find(source.id());
        return QString::fromStdString(
            named != studio.library.mediaNames().end() ? named->second : source.displayName());
    };
    actions.onSelect = [studio](const std::shared_ptr<BaseSource>& source) {
        studio.main.addSourceLayer(source->id(), true);
    };
    actions.onRename = [studio](const std::string& id, const QString& name) {
        studio.library.renameSource(id, name.toStdString());
    };
    actions.onDelete = [this](const std::shared_ptr<BaseSource>& source) { requestDelete(source); };
    actions.onMakeCue = [studio](const std::string& id) {
        studio.cues.makeDeckCueFromMedia(id, true, true);
    };
    return actions;
}

// A source with no uses is removed at once, without a question.
void ShowTab::requestDelete(const std::shared_ptr<BaseSource>& source) {
    const auto usages = studio_.library.usesOfSource(source->id());
    if (usages.empty()) {
        studio_.library.removeSource(source);
        return;
    }
    // An alert still open from an earlier delete is closed first, so its question cannot be
    // confirmed after a newer one has replaced it.
    if (inUseAlert_) inUseAlert_->close();
    // The alert keeps the id rather than the source, and looks it up again on confirmation: the
    // source may have gone while the alert was open, and then nothing is removed.
    const std::string id = source->id();
    inUseAlert_ = openAssetInUseAlert(*this, usages, [this, id] {
        if (auto still = studio_.library.sourceWithID(id)) studio_.library.removeSource(still);
    });
}

}  // namespace qm
