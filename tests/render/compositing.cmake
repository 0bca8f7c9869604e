# GPU context, compositor, engine and monitor tests.
qm_add_test(GpuContextTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GpuContextTest.cpp
  DEPS qm_platform_gpu)
