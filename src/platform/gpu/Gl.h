#pragma once

// OpenGL 3.3 core entry points. They resolve through the vendor-neutral libOpenGL dispatch, so
// whatever driver EGL picked (Mesa llvmpipe headless, or the machine's GPU) serves them.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
