#pragma once

#include <QWidget>

#include "sources/ShapeFill.h"
#include "ui/inspector/SourceForm.h"

namespace qm {

// The editor of one fill: its style, one or two colours, the angle of a linear or swirl gradient
// and the opacity captioned `opacityLabel`. Each change writes the whole fill through `fill`.
class FillEditor : public QWidget {
    Q_OBJECT
  public:
    FillEditor(const SourceForm<ShapeFill>& fill, const QString& opacityLabel,
               QWidget* parent = nullptr);
};

}  // namespace qm
