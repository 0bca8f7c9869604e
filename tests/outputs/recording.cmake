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
qm_add_test(trim_export_tests
  SOURCES TrimmedMovieExportTest.cpp
  DEPS qm_outputs qm_recording_test_support
  TIMEOUT 60)
qm_add_test(replay_buffer_tests
  SOURCES ReplayBufferTest.cpp
  DEPS qm_outputs qm_recording_test_support
  TIMEOUT 120)

# A recording whose process is killed part-way.
add_executable(recording_crash_child RecordingCrashChild.cpp)
target_link_libraries(recording_crash_child PRIVATE qm_outputs qm_recording_test_support)
qm_add_test(recording_crash_tests
  SOURCES RecordingCrashTest.cpp
  DEPS qm_recording_test_support
  LABELS integration
  TIMEOUT 120)
add_dependencies(recording_crash_tests recording_crash_child)
target_compile_definitions(recording_crash_tests
  PRIVATE QM_CRASH_CHILD="$<TARGET_FILE:recording_crash_child>")
