/*
 * Shows the sound library as pads and passes what the user does to the sound effects, the library
 * or the mixer. The header, search field and footer are built once, while the sections between
 * them are thrown away and rebuilt whenever the search text or the library changes. Pads hold no
 * link back to the library: their handlers carry an id or a copy of the sound. Renaming is spread
 * over several signals, with the id of the sound kept in the tab until the dialog finishes.
 */
#include "ui/panels/SoundboardTab.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SoundEffects.h"
#include "audio/AudioMixerEngine.h"
#include "media/SFXStore.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/FilterField.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/SoundPad.h"
#include "ui/panels/SoundboardRules.h"

namespace qm {

namespace {

// A tint colours both the icon and the title; without one the title keeps the button's normal text
// colour.
QPushButton* smallButton(std::string_view symbol, const QString& title,
                         std::optional<QColor> tint = std::nullopt) {
    auto* button = new QPushButton(symbolIcon(symbol, tint), title);
    if (tint) setTextColor(*button, *tint);
    return button;
}

}  // namespace

SoundboardTab::SoundboardTab(SoundEffects& sounds, SFXStore& sfxStore, AudioMixerEngine& mixer,
                             QWidget* parent)
    : QWidget(parent), sounds_(sounds), sfxStore_(sfxStore), mixer_(mixer) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* speaker = new QLabel;
    speaker->setPixmap(symbolPixmap("speaker.wave.2.fill", 18, themeColor(ThemeColor::purple),
                                    devicePixelRatioF()));
    header->addWidget(speaker);
    auto* title = new QLabel(QStringLiteral("Soundboard"));
    title->setFont(Font::sectionTitle());
    header->addWidget(title);
    header->addStretch(1);
    stop_ = smallButton("stop.fill", QStringLiteral("Stop"), themeColor(ThemeColor::red));
    connect(stop_, &QPushButton::clicked, this, [this] { mixer_.stopSoundEffect(); });
    header->addWidget(stop_);
    add_ = smallButton("plus", QStringLiteral("Add sound…"));
    connect(add_, &QPushButton::clicked, this, [this] { sounds_.importSounds(); });
    header->addWidget(add_);
    column->addLayout(header);

    column->addWidget(new HelpText(QStringLiteral(
        "Click a pad to play it — clicking again (or another pad) restarts; Stop ends it. Set the "
        "level on the “Sound FX” channel in the audio mixer (AIR = airs, MON = in your "
        "headphones).")));

    auto* searchRow = new QHBoxLayout;
    auto* filter = new FilterField(QStringLiteral("Filter sounds"), 180);
    search_ = filter->field();
    searchRow->addWidget(filter);
    searchRow->addStretch(1);
    column->addLayout(searchRow);

    // An empty layout reserved between the search row and the footer, so that a rebuild can
    // replace its contents without touching the rest of the column.
    sections_ = new QVBoxLayout;
    sections_->setSpacing(12);
    column->addLayout(sections_);

    auto* footer = makePlainLabel(QStringLiteral(
        "The starter pack is synthesized; “Add sound…” imports your own (.wav/.mp3/.aiff). "
        "Generate voices, music, and effects with AI above."));
    footer->setWordWrap(true);
    footer->setFont(Font::detailText());
    setForeground(*footer, Foreground::tertiary);
    column->addWidget(footer);

    // Run once by hand after connecting, because the signal reports only changes and a sound may
    // already be playing when the tab is made.
    auto syncStop = [this] { stop_->setEnabled(mixer_.sfxPlaying()); };
    connect(&mixer_, &AudioMixerEngine::sfxPlayingChanged, this, syncStop);
    syncStop();
    // Typing rebuilds at once, as the search field is not among the widgets being replaced. Text
    // set by code also counts, since textChanged fires for both.
    connect(search_, &QLineEdit::textChanged, this, &SoundboardTab::rebuildSections);
    // A pad's own delete badge removes its sound: the pads are made anew at the next turn.
    auto* refresh = new CoalescedRefresh(this, [this] { rebuildSections(); });
    refresh->watch(&sfxStore_, &SFXStore::soundsChanged);
    rebuildSections();
}

// Finds the titles by the object name that rebuildSections gives them, so the two strings must
// stay the same.
QStringList SoundboardTab::sectionTitles() const {
    QStringList titles;
    for (auto* label : findChildren<QLabel*>(QStringLiteral("SectionTitle")))
        titles << label->text();
    return titles;
}

// Replaces all section widgets. The pad list and the empty line only point at widgets owned
// elsewhere, so they are reset together with the deletion and filled again below.
void SoundboardTab::rebuildSections() {
    deleteLayoutItems(*sections_);
    pads_.clear();
    emptyLine_ = nullptr;
    const auto sections = soundboardSections(sfxStore_.sounds(), search_->text());
    for (const auto& section : sections) {
        auto* title = new QLabel(section.title);
        title->setObjectName(QStringLiteral("SectionTitle"));
        title->setFont(textFont(TextStyle::headline));
        sections_->addWidget(title);
        auto* grid = new AdaptiveGrid(SoundPad::kMinimumWidth, kPadSpacing);
        std::vector<QWidget*> cells;
        for (const auto& sound : section.sounds) {
            auto* pad = new SoundPad(sound);
            // The id is copied into the handlers because the loop's reference ends with this pass.
            // A click looks the sound up again, so it plays the library's current entry, or does
            // nothing if the sound has gone.
            const Uuid id = sound.id;
            connect(pad, &SoundPad::clicked, this, [this, id] {
                if (const auto* item = sfxStore_.find(id)) sounds_.playSFXItem(*item);
            });
            connect(pad, &SoundPad::deleteRequested, this, [this, id] { sfxStore_.remove(id); });
            // The menu is a temporary that lives until the end of this statement, and exec blocks
            // until the menu closes, so it is destroyed only after a choice is made. The sound is
            // captured by value and outlives the section list.
            connect(pad, &SoundPad::menuRequested, this,
                    [this, sound](const QPoint& at) { makeMenu(sound)->exec(at); });
            pads_.push_back(pad);
            cells.push_back(pad);
        }
        grid->setCells(std::move(cells));
        sections_->addWidget(grid);
    }
    // Uses the same search text as the filter above, so the line quotes what produced the empty
    // result.
    if (const auto line = soundboardEmptyLine(sections, search_->text())) {
        emptyLine_ = makePlainLabel(*line);
        emptyLine_->setFont(Font::bodyText());
        setForeground(*emptyLine_, Foreground::secondary);
        sections_->addWidget(emptyLine_);
    }
}

// Every sound can be renamed, but only one that is not built in can be deleted, the same rule by
// which a pad gets its delete badge. The caller owns the menu and must keep it alive while it is
// open.
std::unique_ptr<QMenu> SoundboardTab::makeMenu(const SFXItem& sound) {
    auto menu = std::make_unique<QMenu>();
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this,
            [this, sound] { beginRename(sound); });
    if (!sound.builtin) {
        const Uuid id = sound.id;
        connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
                [this, id] { sfxStore_.remove(id); });
    }
    return menu;
}

void SoundboardTab::beginRename(const SFXItem& sound) {
    // Removes an alert that is still open, so there is one at a time. The pointer is a QPointer,
    // which turns null when a closed dialog deletes itself, and deleting null does nothing.
    delete renameAlert_;
    renamingID_ = sound.id;
    auto* alert = new QDialog(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(QStringLiteral("Rename sound"));
    auto* column = new QVBoxLayout(alert);
    auto* title = new QLabel(QStringLiteral("Rename sound"));
    title->setFont(textFont(TextStyle::headline));
    column->addWidget(title);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(QString::fromStdString(sound.name));
    name->setObjectName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), name);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    // Needs the id still set, so it relies on QDialog emitting accepted before finished.
    connect(alert, &QDialog::accepted, this, [this, name] {
        if (renamingID_) sfxStore_.rename(*renamingID_, name->text().toStdString());
    });
    // Finished comes for both outcomes, so a cancelled rename leaves no id behind.
    connect(alert, &QDialog::finished, this, [this] { renamingID_.reset(); });
    renameAlert_ = alert;
    // Returns at once instead of waiting for an answer, which is why the result is handled in the
    // connections above.
    alert->open();
}

}  // namespace qm
