# The virtual camera: the sink client on the fake loopback layer, the YUYV conversion, and the
# extension manager through the real process path with a stand-in for pkexec.
qm_add_test(virtualcam_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/VirtualCameraSinkClientTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemExtensionManagerTest.cpp
  DEPS qm_outputs qm_platform_testing)
# A real loopback node: skipped where the module is not installed for the running kernel.
qm_add_test(virtualcam_device_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VirtualCameraDeviceTest.cpp
  DEPS qm_outputs
  LABELS integration
  TIMEOUT 60)
