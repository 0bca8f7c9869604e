# Streaming: destinations, store and keys, sessions on a fake transport, the engine; and the
# FFmpeg transport against a private nginx.
qm_add_test(streaming_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodecHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamKeyFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamingEngineTest.cpp
  DEPS qm_outputs qm_platform_testing)
qm_add_test(streaming_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FfmpegStreamTransportTest.cpp
  DEPS qm_outputs qm_platform_testing
  LABELS integration
  TIMEOUT 240)
