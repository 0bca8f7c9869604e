qm_add_bench(recording_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording/RecordingBench.cpp
  DEPS qm_outputs)
