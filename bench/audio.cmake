qm_add_bench(audio_filter_chain_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/FilterChainBench.cpp
  DEPS qm_audio)
qm_add_bench(audio_program_mix_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/ProgramMixBench.cpp
  DEPS qm_audio)
qm_add_bench(audio_round_trip_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/RoundTripBench.cpp
  DEPS qm_audio qm_test_support)
qm_add_bench(audio_monitor_bus_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/MonitorBusBench.cpp
  DEPS qm_audio)
qm_add_bench(audio_meter_tick_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/MeterTickBench.cpp
  DEPS qm_audio qm_test_support)
qm_add_bench(audio_channel_block_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/ChannelBlockBench.cpp
  DEPS qm_audio)
