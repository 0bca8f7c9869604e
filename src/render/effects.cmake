# Video filters, person segmentation and effect looks.
list(APPEND QM_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModelPersonSegmenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersonSegmenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SegmentationProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoFilterRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/FlatBufferReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteInterpreter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteModel.cpp)
list(APPEND QM_RENDER_DEPS qm_base)

# The interpreter's kernels are the hot loop of person segmentation; keep them optimised even in
# debug builds so that tests on the real models stay quick.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernels.cpp
  PROPERTIES COMPILE_OPTIONS "-O2")
