# Scene model benchmarks: render plans per frame, scene encoding, the frame slot.
qm_add_bench(bench_scene
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene/RenderPlanBench.cpp
  DEPS qm_scene)
