# Capture benchmarks: display capture under a private Xvfb, camera picture conversion.
qm_add_bench(bench_capture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture/CaptureBench.cpp
  DEPS qm_platform_capture qm_test_support)
