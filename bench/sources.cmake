# Clips: CPU per second of a looping 1080p30 clip and the time of an exact seek, next to the
# ffmpeg command line doing the same decoding and conversion.
if(TARGET qm_test_indexed_clip)
  qm_add_bench(bench_clips
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/ClipBench.cpp
    DEPS qm_sources qm_test_indexed_clip qm_test_support)
endif()
