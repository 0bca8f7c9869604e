# Effects benchmarks: one video filter pass at 1080p per kind; one person segmentation per quality.
qm_add_bench(bench_effects
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/EffectsBench.cpp
  DEPS qm_render)
qm_copy_segmentation_models(${CMAKE_CURRENT_BINARY_DIR})
