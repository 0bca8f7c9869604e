/*
 * Shows the tiles that can be added, as a filtered list rebuilt whole whenever the filter text or
 * one of the watched sources changes. Each rebuild deletes the old rows and fills fresh lookup
 * lists of buttons, titles, headers, notes and groups, so pointers taken from those lists last
 * only until the next one. What must outlive a rebuild, the open groups and the recently added
 * keys, is kept apart by id or key. Adding a tile writes to the deck store and shows a checkmark
 * for a while.
 */
#include "ui/deck/DeckPaletteSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DeckReadView.h"
#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
#include "base/MainQueue.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/StreamDestinationStore.h"
#include "switcher/TransitionStore.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/Collapsible.h"
#include "ui/kit/FilterField.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

DeckPaletteSheet::DeckPaletteSheet(DeckServices services, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      filter_(new FilterField(QStringLiteral("Filter tiles…"), 300)),
      list_(new QWidget),
      listColumn_(new QVBoxLayout(list_)),
      refresh_(new CoalescedRefresh(this, [this] { rebuild(); })) {
    setObjectName(QStringLiteral("DeckPaletteSheet"));
    setWindowTitle(QStringLiteral("Add tiles"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(380, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    auto* title = new QLabel(QStringLiteral("Add tiles"));
    title->setFont(Font::sectionTitle());
    header->addWidget(title);
    header->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    header->addWidget(done);
    column->addLayout(header);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(14, 0, 14, 10);
    filterRow->addWidget(filter_);
    column->addLayout(filterRow);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setForeground(*line, Foreground::tertiary);
    column->addWidget(line);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listColumn_->setContentsMargins(14, 8, 14, 14);
    listColumn_->setSpacing(4);
    // The list widget was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Typing goes through the same coalesced refresh as the store signals, so several changes
    // close together need not each rebuild the list.
    connect(filter_->field(), &QLineEdit::textChanged, refresh_, &CoalescedRefresh::request);
    const DeckReadView& deck = services_.deck;
    refresh_->watch(&deck.layouts, &LayoutStore::layoutsChanged);
    refresh_->watch(&deck.streamStore, &StreamDestinationStore::destinationsChanged);
    refresh_->watch(&deck.audioMixer, &AudioMixerEngine::channelsChanged);
    refresh_->watch(&deck.audioMixer, &AudioMixerEngine::monitorsChanged);
    refresh_->watch(&deck.fireStore, &FireGraphicStore::graphicsChanged);
    refresh_->watch(&deck.transitionStore, &TransitionStore::transitionsChanged);
    refresh_->watch(&deck.sfxStore, &SFXStore::soundsChanged);
    // The first build is made directly, so the sheet has its rows before it is shown.
    rebuild();
}

QWidget* DeckPaletteSheet::rowWidget(const PaletteRow& row) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 2, 0, 2);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(row.symbol, 14, foregroundColor(Foreground::primary)));
    line->addWidget(icon);
    auto* title = makePlainLabel(QString::fromStdString(row.title));
    title->setFont(Font::bodyText());
    line->addWidget(title, 1);
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    // Without focus on click, the keyboard stays in the filter field while tiles are added.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize({16, 16});
    line->addWidget(button);
    connect(button, &QToolButton::clicked, this,
            [this, action = row.action, key = row.key()] { add(action, key); });
    // The button is listed twice: by key for its icon, by title for lookups.
    buttons_.emplace_back(row.key(), button);
    titled_.emplace_back(row.title, button);
    return widget;
}

void DeckPaletteSheet::rebuild() {
    // The open state is read from the widgets before they are deleted below. An id missing from
    // this build isn't touched, so a group that disappears and returns comes back as it was.
    for (const auto& [id, group] : groups_)
        if (group->expanded())
            openGroups_.insert(id);
        else
            openGroups_.erase(id);
    // takeAt hands the item over, so it is deleted here too. Spacings and the stretch have no
    // widget, and deleting null does nothing. Deleting a row or group takes its buttons along,
    // which is why the lists are cleared next.
    while (auto* item = listColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    buttons_.clear();
    titled_.clear();
    groups_.clear();
    headers_.clear();
    notes_.clear();
    const std::string filter = filter_->field()->text().toStdString();
    auto note = [this](const PaletteText& text) {
        listColumn_->addWidget(new HelpText(QString::fromStdString(text.text)));
        notes_.push_back(text.text);
    };
    for (const auto& section : paletteSections(services_.deck)) {
        auto* header = makePlainLabel(QString::fromStdString(section.title));
        QFont font = Font::detailText();
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        setForeground(*header, Foreground::secondary);
        // The space separates sections, so the first header gets none; this has to be read before
        // the header is added to `headers_`.
        listColumn_->addSpacing(headers_.empty() ? 0 : 8);
        listColumn_->addWidget(header);
        headers_.push_back(section.title);
        if (section.note && !section.note->afterRows) note(*section.note);
        // The filter applies to rows only: headers, notes and groups stay even when none of their
        // rows match.
        for (const auto& row : section.rows)
            if (paletteMatches(filter, row.title)) listColumn_->addWidget(rowWidget(row));
        for (const auto& group : section.groups) {
            auto* content = new QWidget;
            auto* rows = new QVBoxLayout(content);
            rows->setContentsMargins(16, 0, 0, 0);
            rows->setSpacing(0);
            for (const auto& row : group.rows)
                if (paletteMatches(filter, row.title)) rows->addWidget(rowWidget(row));
            auto* collapsible = new Collapsible(QString::fromStdString(group.name), content);
            // The group is new and knows nothing of its predecessor, so its state comes from the
            // set filled at the top.
            collapsible->setExpanded(openGroups_.count(group.id) > 0);
            listColumn_->addWidget(collapsible);
            groups_.emplace_back(group.id, collapsible);
        }
        if (section.note && section.note->afterRows) note(*section.note);
    }
    listColumn_->addStretch(1);
    // The new buttons have no icon until this runs; keys added shortly before the rebuild get
    // their checkmark again.
    refreshIndicators();
}

void DeckPaletteSheet::refreshIndicators() {
    for (const auto& [key, button] : buttons_) {
        const bool checked = added_.count(key) > 0;
        button->setIcon(checked ? symbolIcon("checkmark.circle.fill", themeColor(ThemeColor::green))
                                : symbolIcon("plus.circle", themeColor(ThemeColor::blue)));
    }
}

void DeckPaletteSheet::add(const DeckAction& action, const std::string& key) {
    services_.decks.addTile(action);
    added_.insert(key);
    refreshIndicators();
    // The sheet may be deleted before the delay is over, so the callback holds a guarded pointer
    // and does nothing once it is null. It also takes its own copy of the key.
    QPointer<DeckPaletteSheet> self(this);
    services_.mainQueue.postAfter(kCheckSeconds, [self, key] {
        if (!self) return;
        self->added_.erase(key);
        self->refreshIndicators();
    });
}

// Titles come in the order the rows were built, including those inside collapsed groups but not
// those filtered out.
std::vector<std::string> DeckPaletteSheet::shownTitles() const {
    std::vector<std::string> titles;
    for (const auto& [title, button] : titled_) titles.push_back(title);
    return titles;
}

std::vector<std::string> DeckPaletteSheet::sectionHeaders() const { return headers_; }

std::vector<std::string> DeckPaletteSheet::notes() const { return notes_; }

QToolButton* DeckPaletteSheet::addButton(const std::string& title) const {
    // When several rows share a title, the first one built is returned.
    for (const auto& [shown, button] : titled_)
        if (shown == title) return button;
    return nullptr;
}

Collapsible* DeckPaletteSheet::group(const std::string& channelID) const {
    for (const auto& [id, group] : groups_)
        if (id == channelID) return group;
    return nullptr;
}

}  // namespace qm
