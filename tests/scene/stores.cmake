qm_add_test(scene_stores_tests
  SOURCES SourcesStoreTest.cpp
  DEPS qm_scene)
