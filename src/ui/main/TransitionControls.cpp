#include "ui/main/TransitionControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewSettings.h"

namespace qm {

namespace {

QCheckBox* switchRow(QVBoxLayout& column, const QString& label, const char* symbol,
                     const QString& help) {
    auto* toggle = new QCheckBox(label);
    toggle->setIcon(symbolIcon(symbol));
    toggle->setFont(Font::bodyText());
    toggle->setToolTip(help);
    toggle->setLayoutDirection(Qt::RightToLeft);
    column.addWidget(toggle);
    return toggle;
}

}  // namespace

TransitionControls::TransitionControls(AppModel& model, SwitcherEngine& switcher,
                                       ViewSettings& viewSettings, QWidget* parent)
    : QWidget(parent), model_(model), switcher_(switcher) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    studioMode_ = switchRow(
        *column, "Studio mode", "rectangle.split.2x1",
        "On: stage to Preview, then TAKE. Off: one window — editing drives Program live.");
    connect(studioMode_, &QCheckBox::toggled, this,
            [this](bool on) { switcher_.setStudioMode(on); });
    auto* vertical = switchRow(*column, "Vertical monitor", "rectangle.portrait",
                               "Show the 9:16 canvas beside the main monitors. Hiding it doesn't "
                               "stop vertical rendering or streams.");
    bindToggle(*vertical, viewSettings, ViewFlag::showVerticalCanvas);

    connect(&switcher_, &SwitcherEngine::stateChanged, this, &TransitionControls::refresh);
    refresh();
}

void TransitionControls::buildTakeRow() {
    takeRow_ = new QWidget(this);
    auto* rows = new QVBoxLayout(takeRow_);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(6);
    auto* caption = new QLabel("Preview → Program");
    caption->setFont(Font::detailText());
    caption->setAlignment(Qt::AlignCenter);
    setForeground(*caption, Foreground::secondary);
    rows->addWidget(caption);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    cut_ = new QPushButton("CUT");
    take_ = new QPushButton("TAKE");
    QFont takeFont = Font::sectionTitle();
    takeFont.setWeight(QFont::Bold);
    take_->setFont(takeFont);
    take_->setStyleSheet(
        QString("QPushButton { background: %1; color: white; }"
                "QPushButton:disabled { background: %2; }")
            .arg(themeColor(ThemeColor::blue).name(), themeColor(ThemeColor::grey).name()));
    for (auto* button : {cut_.data(), take_.data()}) {
        button->setMinimumHeight(40);
        buttons->addWidget(button, 1);
    }
    rows->addLayout(buttons);
    static_cast<QVBoxLayout*>(layout())->addWidget(takeRow_);
    takeRow_->show();

    const auto cut = [this] { model_.take(switcher_, TransitionKind::cut); };
    const auto take = [this] {
        if (!switcher_.isTransitioning()) {
            model_.take(switcher_, std::nullopt);
        }
    };
    connect(cut_, &QPushButton::clicked, this, cut);
    connect(take_, &QPushButton::clicked, this, take);
    // Window-wide keys, parented to the row so that they go with the buttons.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), takeRow_), &QShortcut::activated,
            this, cut);
    connect(new QShortcut(QKeySequence(Qt::Key_Space), takeRow_), &QShortcut::activated, this,
            take);
}

void TransitionControls::refresh() {
    const QSignalBlocker block(studioMode_);
    studioMode_->setChecked(switcher_.studioMode());
    if (switcher_.studioMode() && !takeRow_) {
        buildTakeRow();
    } else if (!switcher_.studioMode() && takeRow_) {
        delete takeRow_;
    }
    if (take_) {
        take_->setEnabled(!switcher_.isTransitioning());
    }
}

}  // namespace qm
