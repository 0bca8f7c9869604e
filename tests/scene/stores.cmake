qm_add_test(scene_stores_tests
  SOURCES SessionStoreTest.cpp SourcesStoreTest.cpp
  DEPS qm_scene)
