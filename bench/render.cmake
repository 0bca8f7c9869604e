# Renderer benchmarks: compositing cost per canvas and per engine tick.
qm_add_bench(bench_compositor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render/CompositorBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render/QuadAnchor.cpp
  DEPS qm_render)
qm_add_bench(bench_engine_tick
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render/EngineTickBench.cpp
  DEPS qm_render)
