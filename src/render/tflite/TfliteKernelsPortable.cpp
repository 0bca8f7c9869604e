// The kernels for any machine of the build's target.
#define QM_KERNEL_SET portable
#define QM_KERNEL_FMA 0
#include "render/tflite/TfliteKernelSet.inc"
