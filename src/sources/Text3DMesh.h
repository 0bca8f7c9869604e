#pragma once

#include <QVector3D>
#include <vector>

#include "sources/Text3DConfig.h"

namespace qm {

// The extruded, bevelled text as triangles in scene units (a 12-point font), the front cap at
// +depth/2 facing +z. Each vertex is x, y, z, nx, ny, nz.
struct Text3DMesh {
    static constexpr int kFloatsPerVertex = 6;
    static constexpr double kFontUnits = 12;
    static constexpr double kFlatness = 0.08;

    std::vector<float> vertices;
    QVector3D boundsMin;
    QVector3D boundsMax;

    int vertexCount() const { return static_cast<int>(vertices.size()) / kFloatsPerVertex; }
    QVector3D centre() const { return (boundsMin + boundsMax) / 2; }
};

// Empty text is laid out as one space, which has no outline and so no triangles.
Text3DMesh buildText3DMesh(const Text3DConfig& config);

}  // namespace qm
