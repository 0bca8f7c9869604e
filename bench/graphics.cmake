# Generated graphics: milliseconds per shape and text redraw, beside plain QPainter anchors.
qm_add_bench(bench_generated_graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics/GeneratedGraphicsBench.cpp
  DEPS qm_sources)
