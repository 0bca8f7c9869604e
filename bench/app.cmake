# Application-model benchmarks: what the model's frame hooks add to a compositor tick.
qm_add_bench(bench_app_frame_hooks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/FrameHooksBench.cpp
  DEPS qm_bench_app_support)

# A snapshot's frame copy on the main thread and its PNG on the worker, next to their anchors.
qm_add_bench(bench_app_snapshot
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/SnapshotBench.cpp
  DEPS qm_app)

# The whole studio on real parts, live: program frames delivered and cores used, idle and on air.
add_executable(bench_app_studio_live ${CMAKE_CURRENT_LIST_DIR}/app/StudioLiveBench.cpp)
target_link_libraries(bench_app_studio_live PRIVATE qm_bench_app_support qm_test_support)
