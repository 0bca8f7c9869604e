/*
 * Shows the state of the camera extension and passes install and uninstall requests to its
 * manager. The panel keeps no copy of the status or the log: each refresh reads the device catalog
 * or the message log again and rewrites the widgets. The buttons write to that same log, so a
 * request shows up through the log's change signal and not by a direct call.
 */
#include "ui/main/VirtualCameraPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DeviceCatalog.h"
#include "app/MessageLog.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"

namespace qm {

// Maps each status kind to a dot colour and a text. Just the failed kind uses the status message,
// so a message of "timeout" reads "Failed: timeout".
ExtensionStatusFace extensionStatusFace(const SystemExtensionManager::Status& status) {
    using Kind = SystemExtensionManager::Status::Kind;
    switch (status.kind) {
        case Kind::unknown:
            return {ThemeColor::grey, QStringLiteral("Not installed")};
        case Kind::activating:
            return {ThemeColor::orange, QStringLiteral("Activating…")};
        case Kind::needsUserApproval:
            return {ThemeColor::orange, QStringLiteral("Approve in System Settings")};
        case Kind::activated:
            return {ThemeColor::green, QStringLiteral("Activated")};
        case Kind::failed:
            return {ThemeColor::red,
                    QStringLiteral("Failed: ") + QString::fromStdString(status.message)};
    }
    // Reached only by a value outside the listed kinds; it gives a grey dot with no text.
    return {ThemeColor::grey, {}};
}

namespace {

QWidget* makeReminder() {
    QColor fill = themeColor(ThemeColor::orange);
    // The fill is the same orange as the symbol at 12 percent opacity, so the text stays readable
    // on it.
    fill.setAlphaF(0.12);
    auto* box = new RoundedPanel(fill, 6);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap("exclamationmark.triangle.fill", 14,
                                   themeColor(ThemeColor::orange), box->devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignTop);
    row->addWidget(symbol, 0, Qt::AlignTop);
    // Our own fixed text: the one rich text of the panel.
    auto* text = new QLabel(QString::fromUtf8(VirtualCameraPanel::kReminder));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(Font::detailText());
    row->addWidget(text, 1);
    return box;
}

}  // namespace

VirtualCameraPanel::VirtualCameraPanel(DeviceCatalog& devices,
                                       SystemExtensionManager* extensionManager,
                                       MessageLog& messageLog, QWidget* parent)
    : QWidget(parent), devices_(devices), extensionManager_(extensionManager), log_(messageLog) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    dot_ = new StatusDot(9, 0);
    statusRow->addWidget(dot_);
    status_ = makePlainLabel({});
    status_->setFont(Font::bodyText());
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);

    auto* buttons = new QHBoxLayout;
    install_ = new QPushButton(QStringLiteral("Install / Update"));
    uninstall_ = new QPushButton(QStringLiteral("Uninstall"));
    for (QPushButton* button : {install_, uninstall_}) {
        button->setFont(textFont(TextStyle::caption));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(install_, &QPushButton::clicked, this, &VirtualCameraPanel::install);
    connect(uninstall_, &QPushButton::clicked, this, &VirtualCameraPanel::uninstall);

    reminder_ = makeReminder();
    // Stays hidden until install() shows it; nothing in this class hides it again.
    reminder_->hide();
    column->addWidget(reminder_);

    logToggle_ = new QToolButton;
    logToggle_->setText(QStringLiteral("Log"));
    logToggle_->setCheckable(true);
    logToggle_->setAutoRaise(true);
    logToggle_->setArrowType(Qt::RightArrow);
    logToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    logToggle_->setFont(Font::bodyText());
    column->addWidget(logToggle_);
    logBox_ = new QScrollArea;
    logBox_->setFixedHeight(kLogHeight);
    logBox_->setWidgetResizable(true);
    logBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* lines = new QWidget;
    logLines_ = new QVBoxLayout(lines);
    logLines_->setContentsMargins(4, 4, 4, 4);
    logLines_->setSpacing(1);
    // This stretch remains the last item of the layout and pushes short logs to the top.
    // refreshLog counts on it being there and puts its labels in front of it.
    logLines_->addStretch(1);
    logBox_->setWidget(lines);
    logBox_->hide();
    column->addWidget(logBox_);
    // Follows toggled and not clicked, so the arrow and the box also stay in step when the button
    // is checked from code.
    connect(logToggle_, &QToolButton::toggled, this, [this](bool open) {
        logToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        logBox_->setVisible(open);
    });

    // Status and log are watched apart, so a new log line rebuilds the labels without touching the
    // dot, and a status change leaves the log rows alone.
    auto* status = new CoalescedRefresh(this, [this] { refreshStatus(); });
    status->watch(&devices_, &DeviceCatalog::extensionStatusChanged);
    auto* log = new CoalescedRefresh(this, [this] { refreshLog(); });
    log->watch(&log_, &MessageLog::changed);
    // The watchers react to later changes only; these two calls fill the panel with what is
    // already known.
    refreshStatus();
    refreshLog();
}

// Logs the request before making it, so its line comes ahead of anything the manager's call may
// log. The reminder appears on every request, whether or not there is a manager and without
// waiting for a result.
void VirtualCameraPanel::install() {
    log_.append("Requesting system extension activation…");
    if (extensionManager_) extensionManager_->activate();
    reminder_->show();
}

void VirtualCameraPanel::uninstall() {
    log_.append("Requesting system extension deactivation…");
    if (extensionManager_) extensionManager_->deactivate();
}

void VirtualCameraPanel::refreshStatus() {
    const auto face = extensionStatusFace(devices_.extensionStatus());
    dot_->setColor(themeColor(face.dot), false);
    status_->setText(face.text);
}

// Reads the text back from the labels on show, so it gives what the last refreshLog built, not
// what the log holds now. The stretch has no widget; the cast of its null pointer fails and it is
// skipped.
QStringList VirtualCameraPanel::logLines() const {
    QStringList lines;
    for (int i = 0; i < logLines_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(logLines_->itemAt(i)->widget()))
            lines << label->text();
    return lines;
}

void VirtualCameraPanel::refreshLog() {
    // Stops at one item to spare the stretch: three lines make four items and three passes. takeAt
    // hands over the layout item but doesn't delete its widget, so both are deleted here.
    while (logLines_->count() > 1) {
        auto* item = logLines_->takeAt(0);
        delete item->widget();
        delete item;
    }
    QFont mono = textFont(TextStyle::caption2);
    mono.setFamilies({QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")});
    int row = 0;
    for (const auto& line : log_.lines()) {
        auto* label = makePlainLabel(QString::fromStdString(line));
        label->setFont(mono);
        label->setWordWrap(true);
        // Counting up from 0 keeps the log's own order and leaves the stretch last.
        logLines_->insertWidget(row++, label);
        // A label added to a panel that is already visible would otherwise stay hidden until the
        // event loop next runs.
        label->show();
    }
}

}  // namespace qm
