// The kernels for any machine of the build's target.
#define QM_KERNEL_SET portable
#include "render/tflite/TfliteKernelSet.inc"
