#pragma once
// The fixture measurement project (fixture/fixture_scene.h): where the build
// put it, a copy for tests that write beside it, and the truth of the room it
// was measured in.
//
//   TEST_F(SomeRig, ...) {
//     const std::string project = fixture::copyProject(scratch.path("data"));
//     delegate->openMeasurementProject(juce::File(project));
//     const sim::PathTruth truth = fixture::responses().truth.relative(d, s, d, 0);
//   }

#include <juce_core/juce_core.h>

#include <string>

#include "fixture_scene.h"

namespace fixture {

// The folder the build measured the fixture (or a variant of it) into.
inline juce::File folder(Variant variant = Variant::standard) {
  return juce::File(VOQ_FIXTURE_DIR).getChildFile(variantFolder(variant));
}

inline std::string projectPath(Variant variant = Variant::standard) {
  return folder(variant).getChildFile(kProjectName).getFullPathName().toStdString();
}

// Copies the project and its WAVE files into `target` (created when
// missing); the path of the copied project, empty on failure.
inline std::string copyProject(const std::string& target, Variant variant = Variant::standard) {
  const juce::File into(target);
  if (!into.createDirectory()) return {};
  for (const char* name : {kProjectName, kExcitationName, kMeasurementName})
    if (!folder(variant).getChildFile(name).copyFileTo(into.getChildFile(name))) return {};
  return into.getChildFile(kProjectName).getFullPathName().toStdString();
}

// The room's responses with their truth, built once per variant.
inline const sim::SceneResponses& responses(Variant variant = Variant::standard) {
  static const sim::SceneResponses built[] = {
      sim::buildScene(scene(Variant::standard)), sim::buildScene(scene(Variant::twoSubwoofers)),
      sim::buildScene(scene(Variant::anechoic)), sim::buildScene(scene(Variant::distorted))};
  return built[static_cast<int>(variant)];
}

}  // namespace fixture
