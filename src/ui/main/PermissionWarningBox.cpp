/*
 * Shows the current permission warnings as a column of lines above a button and a note. The column
 * is filled by refresh, once at construction and again whenever the caller's watch function
 * reports a change; each time it discards the old lines, builds new ones and shows or hides the
 * whole box. The label widgets are the only record of the warnings, and lines() reads them back
 * from there.
 */
#include "ui/main/PermissionWarningBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/StudioSettings.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

QColor orangeAt(double alpha) { return withAlpha(themeColor(ThemeColor::orange), alpha); }

QWidget* warningLine(const QString& text) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(
        symbolPixmap("exclamationmark.triangle.fill", 14, themeColor(ThemeColor::orange)));
    QLabel* label = makePlainLabel(text);
    // lines() finds the labels by this name, so the two strings must stay the same.
    label->setObjectName("warning");
    label->setFont(textFont(TextStyle::body));
    label->setWordWrap(true);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return line;
}

}  // namespace

PermissionWarningBox::PermissionWarningBox(StudioSettings& settings, const WatchShow& watchShow,
                                           QWidget* parent)
    : RoundedPanel(orangeAt(0.15), 8, parent),
      studio_(settings),
      lines_(new QVBoxLayout),
      settings_(new QPushButton("Open Privacy Settings")) {
    lines_->setSpacing(6);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    // lines_ is created without a parent; adding it here gives it to the box's layout.
    column->addLayout(lines_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* note = new QLabel("After re-enabling, relaunch Quillmarrow.");
    note->setFont(textFont(TextStyle::callout));
    setForeground(*note, Foreground::secondary);
    actions->addWidget(settings_);
    actions->addWidget(note);
    actions->addStretch();
    column->addLayout(actions);
    connect(settings_, &QPushButton::clicked, this,
            [this] { studio_.openPrivacySettings("Privacy_ScreenCapture"); });
    // Passing the box as receiver ends the calls when it is destroyed, so the captured pointer
    // does not outlive it.
    watchShow(this, [this] { refresh(); });
    refresh();
}

QStringList PermissionWarningBox::lines() const {
    QStringList out;
    for (const QLabel* label : findChildren<QLabel*>("warning")) out << label->text();
    return out;
}

void PermissionWarningBox::refresh() {
    const std::vector<std::string> warnings = studio_.permissionWarnings();
    // takeAt hands over the item but not its widget's lifetime, so both are deleted. Deleting at
    // once rather than later keeps old labels out of lines().
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& warning : warnings) {
        lines_->addWidget(warningLine(QString::fromStdString(warning)));
    }
    // With no warnings the box hides itself, button and note included.
    setVisible(!warnings.empty());
}

void PermissionWarningBox::paintEvent(QPaintEvent* event) {
    RoundedPanel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(orangeAt(0.5), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole stroke
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius(), radius());
}

}  // namespace qm
