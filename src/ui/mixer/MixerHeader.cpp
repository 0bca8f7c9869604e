/*
 * Builds the mixer's header row and keeps it in step with the panel and the engine. The
 * constructor creates and wires the controls once; their clicks go to the panel's actions, and
 * none of the handlers here redraws the row itself. refresh() reads the collapsed, vertical and
 * cue states afresh, so it has to run after any of them, the source count or the monitor label
 * changes.
 */
#include "ui/mixer/MixerHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/AddSourceMenu.h"
#include "ui/mixer/MixerPanelActions.h"

namespace qm {

namespace {

// A flat button that shows its frame only under the pointer.
QToolButton* plainButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// menu_ is created with addSource_ as its parent, so addSource_ must be declared before it in the
// class: members are initialised in order of declaration, not in the order of this list. The
// engine, the actions and the model are held by reference and must outlive the header.
MixerHeader::MixerHeader(AudioMixerEngine& engine, MixerPanelActions& actions,
                         MixerModelActions& model, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      actions_(actions),
      collapse_(plainButton(this)),
      title_(makePlainLabel(tr("Audio mixer"), this)),
      addSource_(new QToolButton(this)),
      menu_(new QMenu(addSource_)),
      layout_(plainButton(this)),
      count_(makePlainLabel({}, this)),
      restart_(plainButton(this)),
      clearCue_(new QPushButton(tr("Clear cue"), this)),
      noteIcon_(new QLabel(this)),
      note_(makePlainLabel({}, this)) {
    setObjectName("MixerHeader");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    collapse_->setFixedWidth(18);
    auto* titleIcon = new QLabel(this);
    QFont bold = textFont(TextStyle::caption);
    bold.setBold(true);
    title_->setFont(bold);
    titleIcon->setPixmap(symbolPixmap("slider.horizontal.3", 14,
                                      foregroundColor(Foreground::primary), devicePixelRatioF()));
    auto* titleBox = new QHBoxLayout;
    titleBox->setSpacing(4);
    titleBox->addWidget(titleIcon);
    titleBox->addWidget(title_);

    addSource_->setText(tr("Add source"));
    addSource_->setIcon(symbolIcon("plus.circle"));
    addSource_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addSource_->setAutoRaise(true);
    addSource_->setFont(textFont(TextStyle::caption));
    // A click opens the menu at once, as the button has no action of its own; the style sheet
    // below then removes the arrow Qt would draw for the menu.
    addSource_->setPopupMode(QToolButton::InstantPopup);
    addSource_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    addSource_->setMenu(menu_);
    // Filled each time it is about to open, so the entries can follow the engine's state at that
    // moment. The model is kept only by this capture.
    connect(menu_, &QMenu::aboutToShow, this,
            [this, &model] { fillAddSourceMenu(*menu_, engine_, actions_, model); });

    count_->setFont(textFont(TextStyle::caption2));
    setForeground(*count_, Foreground::secondary);
    restart_->setIcon(symbolIcon("arrow.clockwise.circle", foregroundColor(Foreground::secondary)));
    restart_->setToolTip(
        tr("Restart audio engines — clears any buffered/drifted audio and rebinds devices (fixes "
           "crackle)"));
    clearCue_->setIcon(symbolIcon("headphones", Qt::white));
    QFont smallBold = textFont(TextStyle::caption2);
    smallBold.setBold(true);
    clearCue_->setFont(smallBold);
    // palette() hands out a constant reference, so the colours are changed in a copy and set back.
    QPalette blue = clearCue_->palette();
    blue.setColor(QPalette::Button, themeColor(ThemeColor::blue));
    blue.setColor(QPalette::ButtonText, Qt::white);
    clearCue_->setPalette(blue);
    note_->setFont(textFont(TextStyle::caption2));
    // An explicit minimum replaces the one the label derives from its text, so a long source name
    // does not raise the row's least width.
    note_->setMinimumWidth(60);

    row->addWidget(collapse_);
    row->addLayout(titleBox);
    row->addWidget(addSource_);
    row->addWidget(layout_);
    row->addWidget(count_);
    // Takes up the spare width, which keeps the controls after it at the right edge.
    row->addStretch(1);
    row->addWidget(restart_);
    row->addWidget(clearCue_);
    row->addWidget(noteIcon_);
    row->addWidget(note_);

    // Passing this as the context object ends the connection when the header is destroyed, so the
    // lambda cannot run on a dead header.
    connect(collapse_, &QToolButton::clicked, this, [this] { actions_.toggleCollapsed(); });
    connect(layout_, &QToolButton::clicked, this, [this] { actions_.toggleVertical(); });
    connect(restart_, &QToolButton::clicked, this, [this] { actions_.restartAudio(); });
    connect(clearCue_, &QPushButton::clicked, this, [this] { actions_.clearCue(); });
    // Comes last because refresh() works on the widgets created and laid out above.
    refresh();
}

void MixerHeader::refresh() {
    const bool collapsed = actions_.collapsed();
    const bool vertical = actions_.vertical();
    const bool cued = engine_.anyCued();
    // The texts are set before the early return below, since the source count and the monitor
    // label can change while the three flags stay the same.
    count_->setText(QString::number(engine_.channels().size()) + tr(" sources"));
    const QString label = QString::fromStdString(engine_.monitorSourceLabel());
    const QString text = (cued ? tr("SOLO — ") : tr("Monitoring: ")) + label;
    note_->setText(text);
    note_->setToolTip(text);
    // Icons and colours are set only when the look changes: a fader step shows the panel again.
    const Look look{collapsed, vertical, cued};
    // What follows may depend only on the flags in Look; a new input has to be added there, or its
    // changes will not reach the controls.
    if (shown_ == look) return;
    shown_ = look;
    const QColor secondary = foregroundColor(Foreground::secondary);
    collapse_->setIcon(symbolIcon(collapsed ? "chevron.right" : "chevron.down"));
    collapse_->setToolTip(collapsed ? tr("Show channel faders") : tr("Hide channel faders"));
    // While collapsed, the source count stands in for the add and layout buttons, which act on
    // faders that are then hidden.
    addSource_->setVisible(!collapsed);
    layout_->setVisible(!collapsed);
    // The icon shows the layout a click leads to, not the current one, whereas the chevron above
    // shows the present state.
    layout_->setIcon(symbolIcon(vertical ? "slider.horizontal.3" : "slider.vertical.3", secondary));
    layout_->setToolTip(vertical ? tr("Switch to horizontal faders")
                                 : tr("Switch to vertical channel strips"));
    count_->setVisible(collapsed);
    clearCue_->setVisible(cued);
    // One tint serves both the icon and the note, so they change together when a cue starts or
    // ends.
    const QColor tint = cued ? themeColor(ThemeColor::blue) : secondary;
    // The picture is made for the screen's pixel ratio at this moment, so that it stays sharp on
    // dense displays.
    noteIcon_->setPixmap(symbolPixmap(cued ? "headphones.circle.fill" : "headphones", 14, tint,
                                      devicePixelRatioF()));
    setTextColor(*note_, tint);
}

}  // namespace qm
