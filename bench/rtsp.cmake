# RTSP camera benchmark: a 1080p30 stream from the gst-rtsp-server test camera, our client
# against the FFmpeg command line.
if(TARGET rtsp_test_camera)
  add_executable(bench_rtsp ${CMAKE_CURRENT_LIST_DIR}/rtsp/RTSPDecodeBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/sources/rtsp/RtspTestCamera.cpp)
  target_include_directories(bench_rtsp PRIVATE ${PROJECT_SOURCE_DIR}/tests/sources/rtsp)
  target_link_libraries(bench_rtsp PRIVATE qm_sources qm_test_support)
  target_compile_definitions(bench_rtsp PRIVATE
    QM_RTSP_TEST_CAMERA="$<TARGET_FILE:rtsp_test_camera>")
  add_dependencies(bench_rtsp rtsp_test_camera)
endif()
