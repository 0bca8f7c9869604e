/*
 * Turns the extension status held by the device catalog into a chip, a button and a note, and lets
 * the user ask for the installation. Status flows one way: the catalog signals a change, the
 * coalesced redraw calls refresh(), and refresh() maps the status through lookOf() and writes the
 * result to the widgets. A click on Install goes the other way, through the manager, and changes
 * nothing on the page directly. The new state shows once the catalog reports it.
 */
#include "shell/onboarding/CameraPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DeviceCatalog.h"
#include "outputs/CameraExtension.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/PageHeader.h"
#include "shell/onboarding/StatusChip.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The camera symbol on its 56-square well.
class IconTile : public QWidget {
  public:
    IconTile() { setFixedSize(56, 56); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, obWell());
        // 13 + 30 + 13 = 56 centres the symbol in the tile. The pixmap is requested at the
        // widget's pixel ratio so that it stays sharp on dense screens.
        painter.drawPixmap(QRect(13, 13, 30, 30),
                           symbolPixmap("web.camera.fill", 30, obAccent(), devicePixelRatioF()));
    }
};

}  // namespace

// Depends on nothing but the status passed in, so it can be called without a page. Install is
// hidden in two states, waiting for approval and activated; a failed attempt keeps it for another
// try.
CameraPage::Look CameraPage::lookOf(const SystemExtensionManager::Status& status) {
    using Kind = SystemExtensionManager::Status::Kind;
    switch (status.kind) {
        case Kind::unknown:
            return {StatusChip::Kind::off, QStringLiteral("Not installed yet"), true, false};
        case Kind::activating:
            return {StatusChip::Kind::wait, QStringLiteral("Installing…"), true, false};
        case Kind::needsUserApproval:
            return {StatusChip::Kind::wait,
                    QStringLiteral("Waiting for approval in the password prompt"), false, true};
        case Kind::activated:
            return {StatusChip::Kind::ok,
                    QStringLiteral("Installed — pick it in your call app's camera menu"), false,
                    false};
        case Kind::failed:
            return {StatusChip::Kind::fail, QString::fromStdString(status.message), true, false};
    }
    // Reached when the kind matches no case above. Leaving out a default label lets compilers warn
    // about an enumerator that has no case.
    return {StatusChip::Kind::off, {}, true, false};
}

CameraPage::CameraPage(DeviceCatalog& devices, SystemExtensionManager* manager,
                       std::function<void(const std::string&)> log, QWidget* parent)
    : QWidget(parent),
      devices_(devices),
      manager_(manager),
      log_(std::move(log)),
      chip_(new StatusChip(StatusChip::Kind::off, {})),
      install_(makeObButton(QStringLiteral("Install"), ObButtonStyle::borderedProminent,
                            themeColor(ThemeColor::teal))),
      note_(makeObLabel({}, obFont(12), obMuted(), true)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The device name is converted with its explicit length, so it does not rely on a terminating
    // null.
    column->addWidget(new PageHeader(
        QStringLiteral("Install the virtual camera"),
        QStringLiteral("This is how Teams, Zoom, Meet and OBS see your show: they list “%1” "
                       "alongside your webcam, and it carries your whole mixed program.")
            .arg(QString::fromUtf8(CameraExtension::deviceName.data(),
                                   qsizetype(CameraExtension::deviceName.size())))));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new IconTile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(
        makeObLabel(QStringLiteral("Quillmarrow Camera"), obFont(14, QFont::DemiBold), obText()));
    texts->addWidget(chip_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    row->addWidget(install_, 0, Qt::AlignVCenter);
    connect(install_, &QPushButton::clicked, this, &CameraPage::install);
    column->addWidget(new ObCard(content));
    column->addWidget(note_);
    column->addStretch(1);

    // The watch is set up before the status is re-queried, so a change signalled by that query is
    // not missed. The direct refresh() then fills the chip and note, which were created empty,
    // without waiting for a signal.
    auto* redraw = new CoalescedRefresh(this, [this] { refresh(); });
    redraw->watch(&devices_, &DeviceCatalog::extensionStatusChanged);
    devices_.refreshExtensionStatus();
    refresh();
}

void CameraPage::install() {
    // Calling an empty std::function would throw, hence the test. The line is logged first so that
    // it precedes whatever activate() leads to.
    if (log_) log_(kRequestLine);
    if (manager_) manager_->activate();
}

// Rewrites every status-dependent widget from one Look, so it can run at any time and repeatedly
// without relying on what was shown before.
void CameraPage::refresh() {
    const Look look = lookOf(devices_.extensionStatus());
    chip_->set(look.chipKind, look.chipText);
    install_->setVisible(look.install);
    note_->setText(QString::fromUtf8(look.approvalNote ? kApprovalNote : kStandardNote));
    setObLabelColor(*note_, look.approvalNote ? withAlpha(obText(), 0.7) : obMuted());
}

}  // namespace qm
