#pragma once

#include <QString>

class QFormLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace qm {

class RoundedPanel;

// One titled section of a settings pane: the title over a rounded panel holding a form.
struct SettingsSection {
    QLabel* title;
    RoundedPanel* panel;
    QFormLayout* form;
};

// Appends a section to `pane` (a pane's column, see `makeSettingsPaneLayout`).
SettingsSection addSettingsSection(QVBoxLayout& pane, const QString& title);

// The column of a pane: 8 px above and below, sections stacked from the top.
QVBoxLayout* makeSettingsPaneLayout(QWidget& pane);

}  // namespace qm
