# Video filters, person segmentation and effect looks.
list(APPEND QM_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModelPersonSegmenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersonSegmenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SegmentationProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoFilterRenderer.cpp)
list(APPEND QM_RENDER_DEPS qm_base)
