#pragma once

// A hot loop also gets a build for AVX2 machines, chosen when the program loads. The files that
// use it build with -ffp-contract=off, so that both builds round every sum alike.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QM_HOT_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QM_HOT_KERNEL
#endif
