# The streaming panel's and destination editor's rules over the real store, engine and account.
qm_add_test(stream_panel_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FakeTwitchServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamPanelModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamDestinationEditorModelTest.cpp
  DEPS qm_outputs qm_platform_testing qm_test_http)
