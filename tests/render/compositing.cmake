# GPU context, compositor, engine and monitor tests.
qm_add_test(GpuContextTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GpuContextTest.cpp
  DEPS qm_platform_gpu)
qm_add_test(QuadGeometryTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuadGeometryTest.cpp
  DEPS qm_render)
qm_add_test(GpuCompositorTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GpuCompositorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CanvasFixtures.cpp
  DEPS qm_render)
qm_add_test(PolygonMaskCacheTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PolygonMaskCacheTest.cpp
  DEPS qm_render)
qm_add_test(CompositorEngineTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CompositorEngineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CanvasFixtures.cpp
  DEPS qm_render)
qm_add_test(ReducedPictureCacheTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReducedPictureCacheTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CanvasFixtures.cpp
  DEPS qm_render)
qm_add_test(FrameClockTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameClockTest.cpp
  DEPS qm_render)
qm_add_test(QuadCellsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuadCellsTest.cpp
  DEPS qm_render)
