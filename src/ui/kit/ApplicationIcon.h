#pragma once

#include <QPixmap>

namespace qm {

// The application's icon `size` pixels square: the camera symbol on the teal gradient tile.
QPixmap applicationIconPixmap(int size);

}  // namespace qm
