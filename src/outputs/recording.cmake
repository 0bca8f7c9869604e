# Program recorder, isolated audio and video recorders, replay buffer.
list(APPEND QM_OUTPUTS_SOURCES
  ISOVideoTrack.cpp MovieFileWriter.cpp MovieVideoSettings.cpp MultiTrackAudioRecorder.cpp
  MultiTrackVideoRecorder.cpp ProgramRecorder.cpp RecordingNames.cpp RecordingQuality.cpp
  ReplayBuffer.cpp ReplayFileWriter.cpp TrackFileNames.cpp TrimmedMovieExport.cpp UniquePath.cpp
  WavFileWriter.cpp)

# The movie muxer belongs to the shared codec layer; it is listed here so that the codec
# folder's own list stays with its owner.
target_sources(qm_platform_codec PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/codec/MovieMuxer.cpp)
