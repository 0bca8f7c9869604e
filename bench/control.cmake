# Control surfaces: the presenter's ink render and plan rewriting, each beside its anchor.
add_executable(bench_presenter ${CMAKE_CURRENT_LIST_DIR}/control/PresenterBench.cpp)
target_link_libraries(bench_presenter PRIVATE qm_control)
