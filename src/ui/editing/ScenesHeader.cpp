/*
 * Lays out the title and five buttons in one row and connects them to the settings, the layout
 * store and the layout controller. The toggle and pin buttons only flip a stored setting; their
 * looks are refreshed by the change signal of the settings object, so a change made elsewhere
 * shows here too. Saving goes through a small dialog that asks for the scene's name.
 */
#include "ui/editing/ScenesHeader.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/LayoutController.h"
#include "app/StudioSettings.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/ViewSettings.h"

namespace qm {

namespace {

QToolButton* iconButton(const char* symbol, const QString& help) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setAutoRaise(true);
    return button;
}

// The canvas name is kept as the button's text, and showPin reads it back to build the tooltip.
QToolButton* pinButton(const QString& canvasName) {
    auto* pin = new QToolButton;
    pin->setText(canvasName);
    pin->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pin->setAutoRaise(true);
    pin->setFont(textFont(TextStyle::caption2));
    return pin;
}

// A filled pin means the output is pinned and ignores scene clicks; an outlined one means it
// follows them.
void showPin(QToolButton& pin, bool follows) {
    pin.setIcon(symbolIcon(follows ? "pin" : "pin.fill"));
    pin.setToolTip(outputPinHelp(pin.text(), follows));
}

}  // namespace

ScenesHeader::ScenesHeader(LayoutController& layouts, StudioSettings& settings,
                           SwitcherEngine& switcher, LayoutStore& layoutStore,
                           ViewSettings& viewSettings, QWidget* parent)
    : QWidget(parent),
      layouts_(layouts),
      settings_(settings),
      switcher_(switcher),
      viewSettings_(viewSettings),
      save_(iconButton("camera.viewfinder", "Save the CURRENT canvas as a new scene")),
      blank_(iconButton("plus", "Add a blank scene")),
      listToggle_(iconButton("list.bullet", {})),
      horizontalPin_(pinButton("16:9")),
      verticalPin_(pinButton("9:16")) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(2);
    // The title gives way first in a narrow sidebar, so that every button keeps its text.
    auto* title = new ElidedLabel;
    title->setFont(textFont(TextStyle::headline));
    title->setFullText("Scenes");
    // Lets the title shrink to a lone ellipsis. The font must be set before this, as the width is
    // measured with it.
    title->setMinimumWidth(title->fontMetrics().horizontalAdvance(QStringLiteral("…")));
    row->addWidget(title, 1);
    // The buttons were made without a parent; adding them to this row gives them to the header.
    for (QToolButton* button : {horizontalPin_, verticalPin_, save_, blank_, listToggle_}) {
        row->addWidget(button);
    }
    connect(save_, &QToolButton::clicked, this, &ScenesHeader::openSaveAlert);
    // The store isn't kept as a member: the handler holds a reference to it, so the store must
    // outlive this header.
    connect(blank_, &QToolButton::clicked, this, [&layoutStore] { addBlankScene(layoutStore); });
    // The icon and tooltip show the view a click would switch to, not the present one: in list
    // view the button shows the grid.
    const auto showListToggle = [this] {
        const bool list = viewSettings_.flag(ViewFlag::scenesListView);
        listToggle_->setIcon(symbolIcon(list ? "square.grid.2x2" : "list.bullet"));
        listToggle_->setToolTip(list ? "Show scenes as a grid" : "Show scenes as a list");
    };
    connect(listToggle_, &QToolButton::clicked, this, [this] {
        viewSettings_.setFlag(ViewFlag::scenesListView,
                              !viewSettings_.flag(ViewFlag::scenesListView));
    });
    connect(&viewSettings_, &ViewSettings::changed, this, showListToggle);
    // No change signal has come yet, so the first look is set by hand; refreshPins() below does
    // the same for the pins.
    showListToggle();
    connect(horizontalPin_, &QToolButton::clicked, this,
            [this] { settings_.setLayoutSyncHorizontal(!settings_.layoutSyncHorizontal()); });
    connect(verticalPin_, &QToolButton::clicked, this,
            [this] { settings_.setLayoutSyncVertical(!settings_.layoutSyncVertical()); });
    connect(&settings_, &StudioSettings::settingsChanged, this, &ScenesHeader::refreshPins);
    refreshPins();
}

void ScenesHeader::refreshPins() {
    showPin(*horizontalPin_, settings_.layoutSyncHorizontal());
    showPin(*verticalPin_, settings_.layoutSyncVertical());
}

void ScenesHeader::openSaveAlert() {
    auto* alert = new QDialog(this);
    // The dialog is made on the heap because open() returns at once, and it deletes itself when
    // closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle("Save current canvas as a scene");
    alert->setWindowModality(Qt::WindowModal);
    auto* name = new QLineEdit;
    name->setPlaceholderText("Scene name");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* saveButton = buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    saveButton->setDefault(true);
    auto* column = new QVBoxLayout(alert);
    column->addWidget(new QLabel("Save current canvas as a scene"));
    column->addWidget(name);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    // With the dialog as context, the connection ends when the dialog does. The handler takes its
    // pointers by value, since this function has returned by the time of the click.
    connect(saveButton, &QPushButton::clicked, alert, [this, alert, name] {
        // The name is copied before accept() closes the dialog that owns the field.
        const std::string sceneName = name->text().toStdString();
        alert->accept();
        layouts_.saveCanvasAsLayout(sceneName, switcher_);
    });
    alert->open();
}

}  // namespace qm
