# Program recorder, isolated recorders and replay buffer. The media tests read their files back
# with ffprobe.
add_library(qm_recording_test_support STATIC MovieProbe.cpp SyntheticMedia.cpp)
target_link_libraries(qm_recording_test_support
  PUBLIC qm_scene qm_audio qm_test_support nlohmann_json::nlohmann_json)

qm_add_test(program_recorder_tests
  SOURCES ProgramRecorderTest.cpp
  DEPS qm_outputs qm_recording_test_support
  TIMEOUT 120)
qm_add_test(isolated_recorder_tests
  SOURCES MultiTrackAudioRecorderTest.cpp MultiTrackVideoRecorderTest.cpp RecordingNamesTest.cpp
    WavFileWriterTest.cpp
  DEPS qm_outputs qm_recording_test_support
  TIMEOUT 120)
qm_add_test(replay_buffer_tests
  SOURCES ReplayBufferTest.cpp
  DEPS qm_outputs qm_recording_test_support
  TIMEOUT 120)
