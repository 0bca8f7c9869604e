// The kernels for x86-64 machines with AVX2 and FMA: the same code as the portable set, which the
// compiler lowers to eight-lane registers and fused multiply-adds. The standard headers come
// first, outside the target, so that their functions stay shared and runnable everywhere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "render/tflite/TfliteKernels.h"

#if QM_WIDE_KERNELS
#pragma GCC target("arch=x86-64-v3")
#define QM_KERNEL_SET wide
#define QM_KERNEL_FMA 1
#include "render/tflite/TfliteKernelSet.inc"
#endif
