list(APPEND QM_SCENE_SOURCES SavedSource.cpp SourcesStore.cpp)
