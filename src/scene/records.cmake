list(APPEND QM_SCENE_SOURCES
  BaseSource.cpp Corner.cpp CornerPin.cpp CornerRadii.cpp FiniteValues.cpp KeyMode.cpp
  LayerAnimation.cpp LayerAnimationEvaluation.cpp LayerGroup.cpp LayerState.cpp MaskMode.cpp
  MixerScene.cpp RenderLayer.cpp RGBAColor.cpp SceneAudio.cpp SceneJson.cpp SceneTransition.cpp
  SourceKind.cpp StaticSource.cpp TransitionKind.cpp VideoFilterConfig.cpp VideoFilterKind.cpp)
