# The deck grid: a drag step and a look pass over 64 tiles against 64 plain widgets.
qm_add_bench(bench_deck_grid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/deck/DeckGridBench.cpp
  DEPS qm_ui_deck qm_bench_app_support)
