#pragma once

#include <QLabel>

namespace qm {

// A help line under a control: the text verbatim in the help style and the secondary
// foreground, wrapped onto as many lines as the offered width needs and never cut short.
class HelpText : public QLabel {
    Q_OBJECT
  public:
    explicit HelpText(const QString& text, QWidget* parent = nullptr);
};

}  // namespace qm
