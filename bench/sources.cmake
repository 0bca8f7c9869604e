# Clips: CPU per second of a looping 1080p30 clip and the time of an exact seek, next to the
# ffmpeg command line doing the same decoding and conversion.
if(TARGET qm_test_indexed_clip)
  qm_add_bench(bench_clips
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/ClipBench.cpp
    DEPS qm_sources qm_test_indexed_clip qm_test_support)
endif()

# Web overlays: frames and CPU per live overlay with one page host each; snapshot conversion.
qm_add_bench(bench_web_overlays
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/WebOverlayBench.cpp
  DEPS qm_sources qm_test_support)
add_dependencies(bench_web_overlays quillmarrow-page-host)
