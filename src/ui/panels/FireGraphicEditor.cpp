#include "ui/panels/FireGraphicEditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/DisplayNames.h"
#include "media/CueMoves.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "sources/OverlayStore.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

using Move = LayerAnimation::Move;

struct AutoHide {
    const char* label;
    double seconds;
};
constexpr std::array<AutoHide, 8> kAutoHides = {{
    {"Until dismissed", 0},
    {"5s", 5},
    {"10s", 10},
    {"15s", 15},
    {"30s", 30},
    {"60s", 60},
    {"2 min", 120},
    {"5 min", 300},
}};

constexpr int kPickerWidth = 150;
constexpr int kOverlayPickerMaxWidth = 240;
constexpr int kSoundPickerWidth = 160;
constexpr int kSoundPickerMinWidth = 100;
constexpr int kParamLabelWidth = 150;
constexpr int kSliderWidth = 90;

const char* const kPlacementHelp =
    "Position and size come from the canvas: place the overlay as a layer, then hit ✨ in its "
    "toolbar — the graphic fires exactly where you drew it. Use “Edit on canvas” below to adjust "
    "later.";
const char* const kTimingHelp =
    "For a countdown, set auto-hide a beat longer than the count so it leaves on its own. Fire "
    "sound plays through the SFX channel (airs like a soundboard pad) — generate a custom one, "
    "e.g. “prize wheel ticking, slowing down, 5 seconds”, with the AI sound-effect generator "
    "above.";

QLabel* semiboldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = textFont(TextStyle::body);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* gridLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(textFont(TextStyle::body));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

bool isBlank(const QString& text) { return trimSpacesAndTabs(text.toStdString()).empty(); }

int sliderPosition(double seconds) {
    const double steps = std::round((seconds - FireGraphicEditor::kMinMoveSeconds) * 1000);
    return static_cast<int>(std::clamp(steps, 0.0, double(FireGraphicEditor::kSliderSteps)));
}

}  // namespace

FireGraphicEditor::FireGraphicEditor(FireGraphicStore& store, OverlayStore& overlayStore,
                                     const SFXStore& sounds, DisplayName displayName,
                                     std::optional<FireGraphic> existing,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      store_(store),
      overlayStore_(overlayStore),
      sounds_(sounds),
      displayName_(std::move(displayName)),
      existing_(std::move(existing)),
      close_(std::move(close)) {
    if (existing_) savedID_ = existing_->id;
    const QString titleText =
        existing_ ? QStringLiteral("Edit fire graphic") : QStringLiteral("New fire graphic");
    setWindowTitle(titleText);
    setFixedWidth(kWidth);
    enterMove_.move = &enterMoveValue_;
    enterMove_.seconds = &enterDuration_;
    exitMove_.move = &exitMoveValue_;
    exitMove_.seconds = &exitDuration_;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    title_ = new QLabel(titleText);
    title_->setFont(Font::sectionTitle());
    column->addWidget(title_);
    column->addWidget(makeHeaderGrid());
    content_ = new QWidget;
    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(8);
    column->addWidget(content_);
    column->addWidget(new HelpText(QString::fromUtf8(kPlacementHelp)));
    column->addWidget(makeMoveRow(QStringLiteral("In"), enterMove_));
    column->addWidget(makeMoveRow(QStringLiteral("Out"), exitMove_));
    column->addWidget(makeAutoHideAndSoundRow());
    column->addWidget(new HelpText(QString::fromUtf8(kTimingHelp)));
    column->addWidget(makeButtonRow());
    error_ = new QLabel;
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(textFont(TextStyle::callout));
    setTextColor(*error_, themeColor(ThemeColor::red));
    error_->hide();
    column->addWidget(error_);

    connect(&overlayStore_, &OverlayStore::overlaysChanged, this,
            &FireGraphicEditor::fillOverlayPicker);
    loadExisting();
}

double FireGraphicEditor::sliderSeconds(int position) {
    return kMinMoveSeconds + std::clamp(position, 0, kSliderSteps) / 1000.0;
}

QString FireGraphicEditor::secondsText(double seconds) {
    return QString::asprintf("%.2fs", seconds);
}

bool FireGraphicEditor::isMediaCue() const { return existing_ && existing_->sourceID; }

QWidget* FireGraphicEditor::makeHeaderGrid() {
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(10);
    grid->addWidget(gridLabel(QStringLiteral("Name")), 0, 0);
    name_ = new QLineEdit;
    name_->setPlaceholderText(QStringLiteral("e.g. News Ticker"));
    grid->addWidget(name_, 0, 1);
    connect(name_, &QLineEdit::textChanged, this, &FireGraphicEditor::updateSaveEnabled);
    if (isMediaCue()) {
        grid->addWidget(gridLabel(QStringLiteral("Media")), 1, 0);
        mediaName_ = makePlainLabel(QString::fromStdString(displayName_(*existing_->sourceID)));
        mediaName_->setFont(textFont(TextStyle::body));
        setForeground(*mediaName_, Foreground::secondary);
        grid->addWidget(mediaName_, 1, 1);
    } else {
        grid->addWidget(gridLabel(QStringLiteral("Overlay")), 1, 0);
        overlayPicker_ = new QComboBox;
        overlayPicker_->setMaximumWidth(kOverlayPickerMaxWidth);
        overlayPicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        overlayPicker_->setMinimumContentsLength(12);
        grid->addWidget(overlayPicker_, 1, 1, Qt::AlignLeft);
        connect(overlayPicker_, &QComboBox::activated, this, [this](int index) {
            const QString id = overlayPicker_->itemData(index).toString();
            selectOverlay(id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString()));
        });
        fillOverlayPicker();
    }
    grid->setColumnStretch(1, 1);
    return holder;
}

void FireGraphicEditor::fillOverlayPicker() {
    if (!overlayPicker_) return;
    const QSignalBlocker quiet(overlayPicker_);
    overlayPicker_->clear();
    overlayPicker_->addItem(QStringLiteral("— pick —"), QString());
    int shown = overlayID_ ? -1 : 0;
    for (const OverlayItem& overlay : overlayStore_.overlays()) {
        if (overlayID_ && overlay.id == *overlayID_) shown = overlayPicker_->count();
        overlayPicker_->addItem(menuText(QString::fromStdString(overlay.name)),
                                QString::fromStdString(overlay.id.toString()));
    }
    overlayPicker_->setCurrentIndex(shown);
}

QWidget* FireGraphicEditor::makeMoveRow(const QString& label, MoveRow& row) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(semiboldLabel(label));
    row.picker = new QComboBox;
    row.picker->setFixedWidth(kPickerWidth);
    for (Move move : LayerAnimation::allMoves) {
        const std::string_view name = moveDisplayName(move);
        row.picker->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    line->addWidget(row.picker);
    row.slider = new QSlider(Qt::Horizontal);
    row.slider->setRange(0, kSliderSteps);
    row.slider->setFixedWidth(kSliderWidth);
    line->addWidget(row.slider);
    row.value = new QLabel;
    row.value->setFont(textFont(TextStyle::callout));
    line->addWidget(row.value);
    line->addStretch(1);
    MoveRow* target = &row;
    connect(row.picker, &QComboBox::activated, this, [this, target](int index) {
        *target->move = LayerAnimation::allMoves[static_cast<std::size_t>(index)];
        showMove(*target);
    });
    connect(row.slider, &QSlider::valueChanged, this, [this, target](int position) {
        *target->seconds = sliderSeconds(position);
        target->value->setText(secondsText(*target->seconds));
    });
    return holder;
}

void FireGraphicEditor::showMove(MoveRow& row) {
    const auto index =
        std::find(LayerAnimation::allMoves.begin(), LayerAnimation::allMoves.end(), *row.move) -
        LayerAnimation::allMoves.begin();
    const QSignalBlocker quietPicker(row.picker);
    const QSignalBlocker quietSlider(row.slider);
    row.picker->setCurrentIndex(static_cast<int>(index));
    row.slider->setValue(sliderPosition(*row.seconds));
    row.value->setText(secondsText(*row.seconds));
    const bool timed = *row.move != Move::none;
    row.slider->setVisible(timed);
    row.value->setVisible(timed);
}

QWidget* FireGraphicEditor::makeAutoHideAndSoundRow() {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(semiboldLabel(QStringLiteral("Auto-hide")));
    autoHide_ = new QComboBox;
    autoHide_->setFixedWidth(kPickerWidth);
    for (const AutoHide& entry : kAutoHides) autoHide_->addItem(QString::fromUtf8(entry.label));
    line->addWidget(autoHide_);
    line->addSpacing(10);
    line->addWidget(semiboldLabel(QStringLiteral("Fire sound")));
    sound_ = new QComboBox;
    // Narrower than its 160 when the row needs it, so the row fits the sheet's width.
    sound_->setMinimumWidth(kSoundPickerMinWidth);
    sound_->setMaximumWidth(kSoundPickerWidth);
    sound_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sound_->setMinimumContentsLength(6);
    sound_->addItem(QStringLiteral("None"), QString());
    for (const SFXItem& item : sounds_.sounds()) {
        sound_->addItem(menuText(QString::fromStdString(item.name)),
                        QString::fromStdString(item.id.toString()));
    }
    line->addWidget(sound_, 1);
    connect(autoHide_, &QComboBox::activated, this,
            [this](int index) { duration_ = kAutoHides[static_cast<std::size_t>(index)].seconds; });
    connect(sound_, &QComboBox::activated, this, [this](int index) {
        const QString id = sound_->itemData(index).toString();
        soundID_ = id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString());
    });
    return holder;
}

void FireGraphicEditor::showAutoHideAndSound() {
    const auto hide =
        std::find_if(kAutoHides.begin(), kAutoHides.end(),
                     [&](const AutoHide& entry) { return entry.seconds == duration_; });
    autoHide_->setCurrentIndex(
        hide == kAutoHides.end() ? -1 : static_cast<int>(hide - kAutoHides.begin()));
    int shown = soundID_ ? -1 : 0;
    for (int i = 1; i < sound_->count(); ++i) {
        if (soundID_ && sound_->itemData(i).toString().toStdString() == soundID_->toString())
            shown = i;
    }
    sound_->setCurrentIndex(shown);
}

QWidget* FireGraphicEditor::makeButtonRow() {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(existing_ ? QStringLiteral("Save") : QStringLiteral("Create"));
    save_->setDefault(true);
    line->addWidget(cancel_);
    line->addWidget(save_);
    connect(cancel_, &QPushButton::clicked, this, [this] { close_(); });
    connect(save_, &QPushButton::clicked, this, &FireGraphicEditor::save);
    return holder;
}

void FireGraphicEditor::loadExisting() {
    if (existing_) {
        const FireGraphic& cue = *existing_;
        name_->setText(QString::fromStdString(cue.name));
        values_ = cue.config;
        duration_ = cue.durationSeconds;
        soundID_ = cue.soundID;
        enterMoveValue_ = cue.enterMove;
        enterDuration_ = cue.enterDuration;
        exitMoveValue_ = cue.exitMove;
        exitDuration_ = cue.exitDuration;
        if (!isMediaCue()) selectOverlay(cue.overlayID);
        values_ = cue.config;
        rebuildContent();
    }
    showMove(enterMove_);
    showMove(exitMove_);
    showAutoHideAndSound();
    fillOverlayPicker();
    updateSaveEnabled();
}

void FireGraphicEditor::selectOverlay(std::optional<Uuid> id) {
    overlayID_ = std::move(id);
    params_.clear();
    if (overlayID_) {
        const auto& overlays = overlayStore_.overlays();
        const auto found =
            std::find_if(overlays.begin(), overlays.end(),
                         [&](const OverlayItem& item) { return item.id == *overlayID_; });
        if (found != overlays.end()) {
            if (const auto page = overlayStore_.pageURL(*found))
                params_ = OverlayStore::params(*page);
            if (trimmedText(name_->text().toStdString()).empty())
                name_->setText(QString::fromStdString(found->name));
        }
    }
    rebuildContent();
    updateSaveEnabled();
}

void FireGraphicEditor::rebuildContent() {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    deleteLayoutItems(*column);
    paramFields_.clear();
    contentHeading_ = nullptr;
    content_->setVisible(!params_.empty());
    if (params_.empty()) return;
    contentHeading_ = semiboldLabel(QStringLiteral("Content"));
    column->addWidget(contentHeading_);
    for (const OverlayParam& param : params_) {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        QLabel* label = makePlainLabel(QString::fromStdString(param.label));
        label->setFont(textFont(TextStyle::body));
        label->setFixedWidth(kParamLabelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(label);
        auto* field = new QLineEdit;
        const QString fallback = QString::fromStdString(param.defaultValue);
        const auto typed = values_.find(param.key);
        field->setText(typed != values_.end() ? QString::fromStdString(typed->second) : fallback);
        field->setPlaceholderText(fallback);
        const std::string key = param.key;
        connect(field, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { values_[key] = text.toStdString(); });
        row->addWidget(field, 1);
        column->addWidget(holder);
        paramFields_.emplace_back(param.key, field);
    }
}

void FireGraphicEditor::updateSaveEnabled() {
    save_->setEnabled(!isBlank(name_->text()) && (overlayID_ || isMediaCue()));
}

void FireGraphicEditor::save() {
    if (!save_->isEnabled()) return;
    FireGraphic cue;
    const FireGraphic* stored = savedID_ ? store_.find(*savedID_) : nullptr;
    if (stored) {
        cue = *stored;
    } else if (existing_) {
        cue = *existing_;
    }
    cue.name = name_->text().toStdString();
    if (!cue.sourceID) {
        cue.overlayID = overlayID_;
        cue.config = values_;
    }
    cue.durationSeconds = duration_;
    cue.soundID = soundID_;
    cue.enterMove = enterMoveValue_;
    cue.enterDuration = enterDuration_;
    cue.exitMove = exitMoveValue_;
    cue.exitDuration = exitDuration_;
    savedID_ = cue.id;
    const auto written = store_.upsert(cue);
    if (!written) {
        error_->setText(QStringLiteral("Couldn't save the cue: ") +
                        QString::fromStdString(written.error()));
        error_->show();
        return;
    }
    error_->hide();
    close_();
}

}  // namespace qm
