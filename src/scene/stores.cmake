list(APPEND QM_SCENE_SOURCES SavedSource.cpp SessionState.cpp SessionStore.cpp SourcesStore.cpp)
