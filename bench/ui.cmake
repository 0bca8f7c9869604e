# Main-window benchmarks: what the monitors cost over a live compositor.
qm_add_bench(bench_main_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/MainWindowBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/sources/FakeScreenCaptureBackend.cpp
  DEPS qm_ui_main)
target_include_directories(bench_main_window PRIVATE ${PROJECT_SOURCE_DIR}/tests)
