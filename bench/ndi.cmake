# NDI benchmarks over the loopback runtime: program frames sent, a received frame converted.
qm_add_bench(bench_ndi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ndi/NDIBench.cpp
  DEPS qm_sources qm_platform_testing)
