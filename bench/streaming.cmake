# Streaming: CPU time of the publishing pipeline next to the ffmpeg command line.
qm_add_bench(streaming_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/streaming/StreamingPipelineBench.cpp
  DEPS qm_outputs)
