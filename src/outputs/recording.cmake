# Program recorder, isolated audio and video recorders, replay buffer.
list(APPEND QM_OUTPUTS_SOURCES
  MovieFileWriter.cpp MovieVideoSettings.cpp ProgramRecorder.cpp RecordingQuality.cpp)

# The movie muxer belongs to the shared codec layer; it is listed here so that the codec
# folder's own list stays with its owner.
target_sources(qm_platform_codec PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/codec/MovieMuxer.cpp)
