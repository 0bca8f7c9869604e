# The GPU compositing path: quad renderer, layer compositor, compositor engine and frame clock.
list(APPEND QM_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CompositorEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameBudget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GaussianBlur.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuCompositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayerDrawValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mat4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitorDemand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolygonMaskCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuadGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuadCells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuadRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuadShaderSources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReducedPictureCache.cpp)
list(APPEND QM_RENDER_DEPS qm_platform_gpu Qt6::Gui)
