#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;
class QString;

namespace qm {

// A dialog's closing row, added to `column`: a stretch, "Cancel", which rejects `dialog`, and the
// default button titled `confirm`, returned for the caller to connect.
QPushButton* addCancelAndConfirm(QBoxLayout& column, QDialog& dialog, const QString& confirm);

}  // namespace qm
