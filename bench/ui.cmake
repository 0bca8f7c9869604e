# Main-window benchmarks: what the monitors cost over a live compositor.
qm_add_bench(bench_main_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/MainWindowBench.cpp
  DEPS qm_ui_main qm_bench_app_support)

# One drag step in the layer inspector against the bare switcher write.
qm_add_bench(bench_inspector_refresh
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/InspectorRefreshBench.cpp
  DEPS qm_ui_inspector)

# The mixer's meters repainted at the meter rate against plain filled widgets.
qm_add_bench(bench_mixer_meters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/MixerMetersBench.cpp
  DEPS qm_ui_mixer)

# One fader step of the mixer panel with sixteen channels against a plain slider and label.
find_package(Qt6 REQUIRED COMPONENTS Test)
qm_add_bench(bench_mixer_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/MixerPanelBench.cpp
  DEPS qm_ui_mixer qm_test_support Qt6::Test)

# Building the text panel with the machine's font families against the panel without them.
qm_add_bench(bench_text_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/TextPanelBench.cpp
  DEPS qm_ui_inspector)

# The layouts grid of 200 layouts: a new config in place against a new view, and a thumbnail tick.
qm_add_bench(bench_layouts_grid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/LayoutsGridBench.cpp
  DEPS qm_ui_inspector)

# The studio library's search and filter over 500 stills against the same over 50.
qm_add_bench(bench_studio_library
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/StudioLibraryBench.cpp
  DEPS qm_ui_studio qm_bench_app_support Qt6::Test)

# A scrub drag through the transition builder against the studio canvas's render tick.
qm_add_bench(bench_builder_scrub
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/BuilderScrubBench.cpp
  DEPS qm_ui_builder qm_bench_app_support)
