/*
 * Shows which saved scene the edits on the canvas go into and offers the actions that fit that
 * state. Everything displayed comes from one AutoSaveStatus value, which refresh() recomputes from
 * the layout store, the canvas being edited and the switcher. Signals from those sources and from
 * the layout controller all lead to refresh(), so the buttons start an action and leave the redraw
 * to the signals. The stored status is shared with the detach button, which acts on the state last
 * shown.
 */
#include "ui/editing/AutoSaveStatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/LayoutController.h"
#include "app/LayoutStore.h"
#include "app/StudioSettings.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

QString quotedName(const std::string& name) { return "“" + QString::fromStdString(name) + "”"; }

}  // namespace

AutoSaveStatusLine::AutoSaveStatusLine(LayoutController& layouts, const StudioSettings& settings,
                                       SwitcherEngine& switcher, SwitcherEngine& vertical,
                                       LayoutStore& layoutStore, QWidget* parent)
    : QWidget(parent),
      layouts_(layouts),
      settings_(settings),
      switcher_(switcher),
      vertical_(vertical),
      layoutStore_(layoutStore),
      text_(makePlainLabel({})),
      detach_(new QToolButton),
      update_(new QPushButton("Update now")),
      save_(new QPushButton("Save…")) {
    text_->setFont(textFont(TextStyle::caption));
    setForeground(*text_, Foreground::secondary);
    // The text is the one stretching item in the row, so a long scene name wraps inside the width
    // the buttons leave.
    text_->setWordWrap(true);
    detach_->setIcon(symbolIcon("eject.circle"));
    detach_->setAutoRaise(true);
    for (QPushButton* button : {update_, save_}) {
        button->setFlat(true);
        button->setFont(textFont(TextStyle::caption));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 4);
    row->setSpacing(4);
    row->addWidget(text_, 1);
    row->addWidget(detach_);
    row->addWidget(update_);
    row->addWidget(save_);
    // The line kind is read at click time from status_, so the detach matches the text and tooltip
    // on screen, be it the auto-saving or the 9:16 state.
    connect(detach_, &QToolButton::clicked, this, [this] {
        detachFromScene(layouts_, settings_.editCanvas(), switcher_, vertical_, status_.line);
    });
    connect(update_, &QPushButton::clicked, this,
            [this] { layouts_.updateLoadedLayout(switcher_); });
    connect(save_, &QPushButton::clicked, this,
            [this] { layouts_.saveCanvasAsLayout("", switcher_); });
    // The status is derived, not pushed: a change in any of these four objects can make it stale,
    // so each one triggers a full recompute. An input added to the status needs its own connection
    // here.
    connect(&switcher_, &SwitcherEngine::stateChanged, this, &AutoSaveStatusLine::refresh);
    connect(&layoutStore, &LayoutStore::layoutsChanged, this, &AutoSaveStatusLine::refresh);
    connect(&settings_, &StudioSettings::settingsChanged, this, &AutoSaveStatusLine::refresh);
    connect(&layouts_, &LayoutController::layoutStateChanged, this, &AutoSaveStatusLine::refresh);
    refresh();
}

// Recomputes the status first, then sets text, tooltips and visibility from it, so they all
// describe the same moment.
void AutoSaveStatusLine::refresh() {
    status_ = autoSaveStatus(layoutStore_, settings_.editCanvas(), switcher_);
    const QString name = quotedName(status_.sceneName);
    using Line = AutoSaveStatus::Line;
    switch (status_.line) {
        // The detach tooltip keeps its old text here, which does no harm because the button is
        // hidden for scratch.
        case Line::scratch:
            text_->setText("Scratch — not saved to a scene");
            break;
        case Line::autoSaving:
            text_->setText("Auto-saving into " + name);
            detach_->setToolTip(
                "Detach: keep editing this scene as scratch WITHOUT saving further changes "
                "into " +
                name);
            break;
        case Line::verticalWillSave:
            text_->setText("9:16 edits will save into " + name);
            detach_->setToolTip(
                "Keep the 9:16 canvas as scratch instead — edits won't create a "
                "9:16 design in " +
                name);
            break;
    }
    // Scratch shows only Save, auto-saving shows Detach and Update, and a pending 9:16 save shows
    // only Detach.
    detach_->setVisible(status_.line != Line::scratch);
    update_->setVisible(status_.line == Line::autoSaving);
    save_->setVisible(status_.line == Line::scratch);
    // This choice follows the edited canvas, not the status line, since a scratch canvas can be
    // either one.
    save_->setToolTip(settings_.editCanvas() == EditCanvas::vertical
                          ? "Save the current 9:16 arrangement as a new vertical-only scene (to "
                            "give an EXISTING scene a 9:16 design, right-click it → Add 9:16 "
                            "design)"
                          : "Save the current layers as a new scene (and keep editing it)");
}

}  // namespace qm
