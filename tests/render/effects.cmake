# Video filters, person segmentation and effect looks.
qm_copy_segmentation_models(${CMAKE_CURRENT_BINARY_DIR})

qm_add_test(tflite_interpreter_tests
  SOURCES TfliteInterpreterTest.cpp TfliteReference.cpp KernelThreadsTest.cpp
  DEPS qm_render)

qm_add_test(segmentation_tests
  SOURCES SegmentationProcessorTest.cpp ModelPersonSegmenterTest.cpp
  DEPS qm_render)

# The plain reference evaluation runs the whole general model; optimise it even in debug builds.
set_source_files_properties(TfliteReference.cpp PROPERTIES COMPILE_OPTIONS "-O2")

qm_add_test(effect_looks_tests
  SOURCES VideoEffectPresetStoreTest.cpp
  DEPS qm_render)

qm_add_test(video_filter_tests
  SOURCES VideoFilterRendererTest.cpp
  DEPS qm_render)

# Its own binary: the allocation counter replaces the allocator of the whole binary.
qm_add_test(tflite_allocation_tests
  SOURCES TfliteRunAllocationFreeTest.cpp ${PROJECT_SOURCE_DIR}/tests/audio/RealtimeProbe.cpp
  DEPS qm_render)
target_include_directories(tflite_allocation_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio)
