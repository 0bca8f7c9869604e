/*
 * Keeps Qt from reading markup or mnemonics into a text, with one helper each for labels, menus
 * and tool tips.
 */
#include "ui/kit/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace qm {

QLabel* makePlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString menuText(const QString& name) {
    QString escaped = name;
    // "R&D" becomes "R&&D", which a menu shows as "R&D".
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString plainToolTip(const QString& text) {
    // Qt shows such a text as plain anyway; escaping it would put the escapes themselves on
    // screen.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace qm
