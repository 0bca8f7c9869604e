#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

namespace qm {

class TextSource;

// The "Text" and "Background" sections of a text source. Every keystroke, step and pick is
// written into the source at once, which draws the text anew; `families` fill the font pop-up.
class TextControls : public QWidget {
    Q_OBJECT
  public:
    TextControls(std::shared_ptr<TextSource> text, const QStringList& families,
                 QWidget* parent = nullptr);
};

}  // namespace qm
