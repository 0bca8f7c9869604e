# Video filters, person segmentation and effect looks.
list(APPEND QM_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FilterPassSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterShaderSources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlStateGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelPersonSegmenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersonSegmenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SegmentationProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoEffectPreset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoEffectPresetStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoFilterRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/FlatBufferReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/KernelThreads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteInterpreter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernelsPortable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernelsWide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteModel.cpp)
list(APPEND QM_RENDER_DEPS qm_base qm_platform_gpu Qt6::Gui)

# The interpreter's kernels are the hot loop of person segmentation; keep them optimised even in
# debug builds so that tests on the real models stay quick. The compiler fuses no multiply and add
# on its own: the AVX2 build's convolutions ask for FMA where they want it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernelsPortable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tflite/TfliteKernelsWide.cpp
  PROPERTIES COMPILE_OPTIONS "-O2;-ffp-contract=off")
# Its input fill has a build for wider vectors too, which must round as the other does.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ModelPersonSegmenter.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")

# The segmentation models live in the user's cache (tools/fetch-models); they are copied into a
# "models" folder beside the program and beside the tests and benchmarks that need them.
function(qm_copy_segmentation_models folder)
  if(DEFINED ENV{QUILLMARROW_MODEL_CACHE})
    set(cache $ENV{QUILLMARROW_MODEL_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(cache $ENV{XDG_CACHE_HOME}/quillmarrow/models)
  else()
    set(cache $ENV{HOME}/.cache/quillmarrow/models)
  endif()
  foreach(model selfie_segmentation.tflite selfie_segmentation_landscape.tflite)
    if(EXISTS ${cache}/${model})
      file(COPY ${cache}/${model} DESTINATION ${folder}/models)
    else()
      message(STATUS "Segmentation model ${model} is missing: run tools/fetch-models")
    endif()
  endforeach()
endfunction()
qm_copy_segmentation_models(${CMAKE_BINARY_DIR}/src/shell)
