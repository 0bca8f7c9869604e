# Generated graphics: milliseconds per shape and text redraw, beside plain QPainter anchors, and
# per spinning 3D text frame, beside a flat GL pass over the same mesh.
qm_add_bench(bench_generated_graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics/GeneratedGraphicsBench.cpp
  DEPS qm_sources)
qm_add_bench(bench_text3d
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics/Text3DBench.cpp
  DEPS qm_sources)
