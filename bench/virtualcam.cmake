# The virtual camera's frame path: BGRA→YUYV plus the hand-off on the sink queue, with slice
# threads and on one thread, beside the FFmpeg command line doing the same conversion.
qm_add_bench(bench_virtualcam
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/virtualcam/VirtualCameraBench.cpp
  DEPS qm_outputs qm_platform_testing)
target_include_directories(bench_virtualcam PRIVATE ${CMAKE_CURRENT_LIST_DIR}/graphics)
