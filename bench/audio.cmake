qm_add_bench(audio_filter_chain_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/FilterChainBench.cpp
  DEPS qm_audio)
