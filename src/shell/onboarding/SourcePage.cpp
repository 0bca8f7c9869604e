/*
 * Lists the cameras found and puts a chosen one on the canvas. Pressing Add registers the camera
 * with the library, adds a layer for it if the preview scene has none, notes its ID in addedIDs_
 * and rebuilds the list. refresh() makes the cards afresh each time instead of updating them, so
 * what a card shows is settled when it is built. Device and library changes lead to the same
 * refresh().
 */
#include "shell/onboarding/SourcePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/DeviceCatalog.h"
#include "app/SourceLibrary.h"
#include "base/MainQueue.h"
#include "shell/onboarding/DayOneTips.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/PageHeader.h"
#include "shell/onboarding/StatusChip.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The fixed box is wider than the symbol, so texts beside symbols of different sizes start at the
// same place: 14 and 20 both sit centred in 24.
QLabel* symbolLabel(const char* symbol, int size, const QColor& color, int boxWidth) {
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, size, color, icon->devicePixelRatioF()));
    icon->setFixedWidth(boxWidth);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// The card takes ownership of the button through its layout; the page keeps its pointer in rescan_
// to connect it.
ObCard* makeEmptyCard(QPushButton* rescan) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(symbolLabel("video.slash", 20, obMuted(), 24), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        makeObLabel(QStringLiteral("No cameras detected"), obFont(13, QFont::DemiBold), obText()));
    texts->addWidget(makeObLabel(
        QStringLiteral("Plug in a webcam or capture card — or skip this and add sources later."),
        obFont(11), obMuted(), true));
    row->addLayout(texts, 1);
    row->addWidget(rescan, 0, Qt::AlignVCenter);
    return new ObCard(content);
}

// Looks at the preview scene and not at the program. A scene without layers gives false.
bool previewHasLayerOf(const SwitcherEngine& switcher, const std::string& sourceID) {
    const auto& layers = switcher.previewScene().layers;
    return std::any_of(layers.begin(), layers.end(),
                       [&](const LayerState& layer) { return layer.sourceID == sourceID; });
}

}  // namespace

SourcePage::SourcePage(SourceLibrary& library, SwitcherEngine& main, DeviceCatalog& devices,
                       MainQueue& mainQueue, std::function<void()> refreshDevices, QWidget* parent)
    : QWidget(parent),
      library_(library),
      main_(main),
      devices_(devices),
      mainQueue_(mainQueue),
      refreshDevices_(std::move(refreshDevices)),
      empty_(nullptr),
      rescan_(makeObButton(QStringLiteral("Rescan"), ObButtonStyle::bordered,
                           themeColor(ThemeColor::teal))),
      list_(new QScrollArea),
      rows_(nullptr),
      footnote_(makeObLabel(
          QStringLiteral("Screens, windows, media files, NDI feeds, RTSP cameras, 3D text and "
                         "overlays are all added the same way from the Sources panel in the "
                         "sidebar."),
          obFont(12), obMuted(), true)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(
        new PageHeader(QStringLiteral("Add your first camera"),
                       QStringLiteral("One click puts it on the canvas as a layer.")));
    empty_ = makeEmptyCard(rescan_);
    column->addWidget(empty_);
    connect(rescan_, &QPushButton::clicked, this, [this] {
        // Posted to the main queue instead of being run inside the click. The guide deletes a page
        // on a step change, so the page may be gone when the task's turn comes; the QPointer is
        // then null and the task does nothing.
        mainQueue_.post([alive = QPointer<SourcePage>(this)] {
            if (alive) alive->refreshDevices_();
        });
    });

    auto* rowsWidget = new QWidget;
    rowsWidget->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(rowsWidget);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    list_->setWidget(rowsWidget);
    // Lets the rows follow the viewport's width. With the horizontal bar switched off, cards have
    // to fit that width instead of scrolling sideways.
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list_->viewport()->setAutoFillBackground(false);
    column->addWidget(list_);
    column->addWidget(footnote_);
    // The list's height is capped in refresh(), so this stretch takes the remaining space and
    // keeps the tips at the bottom.
    column->addStretch(1);
    column->addWidget(new DayOneTips);

    auto* redraw = new CoalescedRefresh(this, [this] { refresh(); });
    redraw->watch(&devices_, &DeviceCatalog::devicesChanged);
    redraw->watch(&library_, &SourceLibrary::sourcesChanged);
    refresh();
}

// Rows count in the order of the last refresh(). Null comes back for a row out of range and for a
// camera already added, whose card has a chip where the button would be. The pointer is good only
// until the next refresh(), which replaces the cards.
QPushButton* SourcePage::addButton(int row) const {
    if (row < 0 || row >= cameraCards_.size()) return nullptr;
    const auto buttons = cameraCards_[row]->findChildren<QPushButton*>();
    return buttons.isEmpty() ? nullptr : buttons.front();
}

ObCard* SourcePage::cameraCard(const VideoDeviceInfo& device) {
    const bool added = addedIDs_.count(device.uniqueID) > 0;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(symbolLabel("video.fill", 14, obAccent(), 24), 0, Qt::AlignVCenter);
    QLabel* name = makeObLabel(QString::fromStdString(device.localizedName),
                               obFont(13, QFont::Medium), obText());
    // A long device name gives way instead of pushing the button or chip out of the card.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1, Qt::AlignVCenter);
    if (added) {
        row->addWidget(new StatusChip(StatusChip::Kind::ok, QStringLiteral("On the canvas")), 0,
                       Qt::AlignVCenter);
    } else {
        QPushButton* addButton = makeObButton(
            QStringLiteral("Add"), ObButtonStyle::borderedProminent, themeColor(ThemeColor::teal));
        addButton->setAccessibleName(QStringLiteral("Add ") +
                                     QString::fromStdString(device.localizedName));
        // The device is captured by value because the handler can run long after the catalogue's
        // list, which `device` refers to, has changed.
        connect(addButton, &QPushButton::clicked, this, [this, device] { add(device); });
        row->addWidget(addButton, 0, Qt::AlignVCenter);
    }
    return new ObCard(content, added);
}

void SourcePage::add(const VideoDeviceInfo& device) {
    const std::string id = library_.addCameraSource(device);
    // A camera that already has a layer in the preview doesn't get a second one, but it is still
    // marked as added below.
    if (!previewHasLayerOf(main_, id)) addAsLayer(main_, id);
    // Has to come before refresh(), which reads addedIDs_ to choose between the chip and the Add
    // button.
    addedIDs_.insert(device.uniqueID);
    refresh();
}

void SourcePage::refresh() {
    const auto& cameras = devices_.availableCameras();
    empty_->setVisible(cameras.empty());
    list_->setVisible(!cameras.empty());
    // Deletion is put off because add() calls this from the click of a button inside one of these
    // cards; deleting the card at once would destroy the button and its captured device while they
    // are in use.
    deleteLayoutItemsLater(*rows_);
    // The old cards are on their way out, so their pointers must go before addButton() can reach
    // them.
    cameraCards_.clear();
    for (const auto& device : cameras) {
        ObCard* card = cameraCard(device);
        cameraCards_.push_back(card);
        rows_->addWidget(card);
    }
    rows_->addStretch(1);
    // As tall as its cards, up to the limit, after which it scrolls; on a short screen it gives
    // way down to a few rows so the footnote and tips stay on the page.
    const int cards = int(cameras.size());
    // Adds up the cards and the gaps between them: three cards of 50 with a spacing of 8 give 150
    // + 16 = 166. The max() keeps an empty list at 0 instead of one negative gap.
    int height = 0;
    for (ObCard* card : cameraCards_) height += card->sizeHint().height();
    height += std::max(0, cards - 1) * rows_->spacing();
    list_->setMaximumHeight(std::min(height, kListMaxHeight));
    // Also limited by the content, so the minimum doesn't exceed the cards' own height. When the
    // cards are lower than both limits, minimum and maximum are equal and the list is exactly as
    // tall as they are.
    list_->setMinimumHeight(std::min(height, kListMinHeight));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

}  // namespace qm
