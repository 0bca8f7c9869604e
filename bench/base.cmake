# Base benchmarks: what a burst of settings changes costs the main thread.
qm_add_bench(bench_base_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base/SettingsWriteBench.cpp
  DEPS qm_base)
