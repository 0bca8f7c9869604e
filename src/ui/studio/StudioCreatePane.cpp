/*
 * Puts a medium picker over a body that holds the panel of one medium at a time. The chosen medium
 * lives in the studio's state, not in the pane: a pick writes it with setCreateMode(), and
 * showMode() reads it back and refills body_. The panels come from the factories in the
 * StudioContext, and the overlay, image and video panels get callbacks that set the studio's
 * selected id. The context is kept by reference, so it must live as long as the pane.
 */
#include "ui/studio/StudioCreatePane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "app/MediaStudioModel.h"
#include "sources/OverlayItem.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/PanelDivider.h"
#include "ui/panels/SoundboardTab.h"

namespace qm {

namespace {

// A slot whose panel is not given: an empty place, not a name.
QWidget* orEmpty(QWidget* made) { return made ? made : new QWidget; }

// Comes without a parent; the widget whose layout it joins takes it over.
QLabel* footnote(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::caption2));
    setForeground(*label, Foreground::tertiary);
    return label;
}

}  // namespace

QStringList StudioCreatePane::overlayExamples() {
    return {QStringLiteral("Confetti bursting from the bottom corners on a loop"),
            QStringLiteral("Hearts floating up from the bottom of the screen"),
            QStringLiteral("A live clock showing time in London and New York"),
            QStringLiteral("An animated 'LIVE' badge with a pulsing red dot")};
}

StudioCreatePane::StudioCreatePane(MediaStudioModel& studio, const StudioContext& context,
                                   QWidget* parent)
    : QWidget(parent), studio_(studio), context_(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(12);
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(10);
    auto* stars = new QLabel;
    stars->setPixmap(
        symbolPixmap("sparkles", 16, themeColor(ThemeColor::purple), devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("Create"));
    title->setFont(Font::sectionTitle());
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(stars);
    heading->addWidget(title);
    modeRow->addLayout(heading);
    QStringList modes;
    for (auto mode : CreateMode::kAllCases) modes << CreateMode{mode}.rawValue();
    picker_ = new SegmentedPicker(modes);
    picker_->setMaximumWidth(kPickerMaxWidth);
    // Uses the enum's number as the picker's index, while the handler below maps an index back
    // through kAllCases, so the enum values have to follow the order of that list. Set before the
    // connect, it can't reach the handler.
    picker_->setCurrent(static_cast<int>(studio_.state().createMode.value));
    modeRow->addWidget(picker_, 1);
    modeRow->addStretch(0);
    column->addLayout(modeRow);
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    column->addLayout(body_);
    column->addWidget(footnote(QString::fromUtf8(kFootnote)));
    column->addStretch(1);
    // The state is written first because showMode() takes the medium from there, not from the
    // index.
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        studio_.setCreateMode(CreateMode{CreateMode::kAllCases[static_cast<std::size_t>(index)]});
        showMode();
    });
    showMode();
}

// Empties body_ and fills it for the current medium. A pointer taken from panel() earlier must not
// be used after this.
void StudioCreatePane::showMode() {
    deleteLayoutItemsLater(*body_);
    MediaStudioModel& studio = studio_;
    // For the image and video panels, which report a source id. It refers to the studio and not to
    // this pane, so it doesn't depend on the pane's widgets.
    const auto selectSource = [&studio](const std::string& id) { studio.setSelectedID(id); };
    switch (studio_.state().createMode.value) {
        case CreateMode::overlay: {
            AppModel& model = studio_.model();
            // Calling an empty std::function throws, so the factory is tested first; orEmpty()
            // then covers both a missing factory and one that returns null. The callback adds the
            // item to the library before selecting it, so the selection doesn't run ahead of the
            // source.
            panel_ = orEmpty(
                context_.makeOverlayPanel
                    ? context_.makeOverlayPanel(overlayExamples(),
                                                [&model, &studio](const OverlayItem& item) {
                                                    model.library().addOverlaySource(item);
                                                    studio.setSelectedID(overlaySourceID(item.id));
                                                })
                    : nullptr);
            body_->addWidget(panel_);
            auto* importRow = new QWidget;
            auto* row = new QHBoxLayout(importRow);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto* import = new QPushButton(symbolIcon("square.and.arrow.down"),
                                           QStringLiteral("Import HTML…"));
            import->setAutoDefault(false);
            connect(import, &QPushButton::clicked, this, [&model] { model.importOverlayFile(); });
            row->addWidget(import);
            row->addWidget(footnote(QStringLiteral(
                               "All your overlays are in the library on the left (Overlays).")),
                           1);
            body_->addWidget(importRow);
            break;
        }
        case CreateMode::image:
            panel_ =
                orEmpty(context_.makeImagePanel ? context_.makeImagePanel(selectSource) : nullptr);
            body_->addWidget(panel_);
            break;
        case CreateMode::video:
            panel_ =
                orEmpty(context_.makeVideoPanel ? context_.makeVideoPanel(selectSource) : nullptr);
            body_->addWidget(panel_);
            break;
        case CreateMode::audio: {
            // The audio factory takes no callback, so the pane selects nothing for a new sound.
            panel_ = orEmpty(context_.makeAudioPanel ? context_.makeAudioPanel() : nullptr);
            body_->addWidget(panel_);
            body_->addWidget(makePanelDivider());
            AppModel& model = studio_.model();
            body_->addWidget(
                new SoundboardTab(model.sounds(), model.sfxStore(), model.audioMixer()));
            break;
        }
    }
}

}  // namespace qm
