#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

namespace qm {

// The model's alerts: a message box with its default button only. Both texts come from outside
// (names read from files among them), so neither is ever taken for rich text.
std::unique_ptr<QMessageBox> makeAlertBox(const std::string& title,
                                          const std::string& informativeText, QWidget* parent);

// Shows the alert modally over the active window.
void runAlert(const std::string& title, const std::string& informativeText);

}  // namespace qm
