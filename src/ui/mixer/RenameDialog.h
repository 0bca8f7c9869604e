#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace qm {

// A small window-modal prompt with a "Name" field: "Rename" (the default button, so Return
// presses it) hands the text to `rename`; every way of closing, "Rename" included, runs `closed`.
QDialog* makeRenameDialog(QWidget* parent, const QString& title, const QString& message,
                          const QString& text, std::function<void(const QString&)> rename,
                          std::function<void()> closed);

}  // namespace qm
