#pragma once

#include <QWidget>
#include <memory>

namespace qm {

class ShapeSource;

// The "Shape" section of a shape source: the shape and its fill, each change written into the
// source at once.
class ShapeControls : public QWidget {
    Q_OBJECT
  public:
    explicit ShapeControls(std::shared_ptr<ShapeSource> shape, QWidget* parent = nullptr);
};

}  // namespace qm
