#pragma once

namespace qm {

// The lit 3D text program: world-space normals in, physically based (GGX) shading of an ambient
// and two directional lights out, premultiplied.
extern const char* const kText3DVertexSource;
extern const char* const kText3DFragmentSource;

}  // namespace qm
