# The Twitch account against a fake identity and Helix server in the test process; the callback
# page's own script in headless Chromium.
find_package(Qt6 REQUIRED COMPONENTS Network)
qm_add_test(twitch_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FakeTwitchServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TwitchAccountTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TwitchSignInTest.cpp
  DEPS qm_outputs qm_platform_testing qm_test_http)
qm_add_test(twitch_browser_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FakeTwitchServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TwitchCallbackPageTest.cpp
  DEPS qm_outputs qm_platform_testing qm_test_http
  LABELS integration
  TIMEOUT 120)
