# Streaming: destinations and their store, publishing sessions, the streaming engine.
list(APPEND QM_OUTPUTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FfmpegStreamTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedVideoEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamEncoderPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamFeeds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamHealthModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamKeyFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamQuality.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamingEngine.cpp)
list(APPEND QM_OUTPUTS_DEPS qm_platform_keychain)
# The streaming panel's and the destination editor's rules, without widgets.
list(APPEND QM_OUTPUTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationEditorModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamPanelModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamPlatformForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamStatusText.cpp)
