qm_add_test(scene_record_tests
  SOURCES
    LayerAnimationTest.cpp LayerStateJsonTest.cpp MixerSceneJsonTest.cpp NonFiniteValuesTest.cpp
    RenderPlanTest.cpp VideoFilterCatalogueTest.cpp
  DEPS qm_scene)
qm_add_test(scene_source_tests
  SOURCES BaseSourceTest.cpp StaticSourceTest.cpp
  DEPS qm_scene)
