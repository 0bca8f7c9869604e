#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

namespace qm {

class Text3DSource;

// The "3D Text" and "Spin (ambient)" sections of a 3D text source; each change is written into
// the source at once and built on its next tick.
class Text3DControls : public QWidget {
    Q_OBJECT
  public:
    Text3DControls(std::shared_ptr<Text3DSource> text, const QStringList& families,
                   QWidget* parent = nullptr);
};

}  // namespace qm
