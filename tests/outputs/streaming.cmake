# Streaming: destinations, store and keys, the shared encoder, sessions on a fake transport, the
# engine; and the FFmpeg transport against a private nginx.
qm_add_test(streaming_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodecHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SharedVideoEncoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamKeyFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamingEngineTest.cpp
  DEPS qm_outputs qm_platform_testing qm_recording_test_support)
qm_add_test(streaming_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FfmpegStreamTransportTest.cpp
  DEPS qm_outputs qm_platform_testing qm_recording_test_support
  LABELS integration
  TIMEOUT 240)
# Destinations at equal settings sharing one encoder, against two private recording servers.
qm_add_test(shared_encoder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SharedStreamEncoderTest.cpp
  DEPS qm_outputs qm_platform_testing qm_recording_test_support
  LABELS integration
  TIMEOUT 300)
