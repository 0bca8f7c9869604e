/*
 * Lays out a settings pane as a column of titled panels above a closing stretch.
 * makeSettingsPaneLayout() must run first, because addSettingsSection() inserts before the last
 * item and takes that to be the stretch.
 */
#include "shell/settings/SettingsSection.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/RoundedPanel.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

QVBoxLayout* makeSettingsPaneLayout(QWidget& pane) {
    auto* column = new QVBoxLayout(&pane);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);
    column->addStretch(1);
    return column;
}

SettingsSection addSettingsSection(QVBoxLayout& pane, const QString& title) {
    auto* label = new QLabel(title);
    QFont font = Font::bodyText();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    setForeground(*label, Foreground::secondary);
    auto* panel = new RoundedPanel;
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(12, 10, 12, 10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Before the closing stretch, so sections stay packed at the top.
    const int end = pane.count() - 1;
    // With only the stretch present, count is 1 and the gap is 0. After one section it is 4, so
    // the next starts at index 3 with a gap of 10.
    pane.insertSpacing(end, pane.count() > 1 ? 10 : 0);
    pane.insertWidget(end + 1, label);
    pane.insertWidget(end + 2, panel);
    return {label, panel, form};
}

}  // namespace qm
