# The virtual camera: the sink client on a loopback node and the extension manager that loads
# the module.
list(APPEND QM_OUTPUTS_SOURCES SystemExtensionManager.cpp VirtualCameraSinkClient.cpp)
list(APPEND QM_OUTPUTS_DEPS qm_platform_virtualcam)
