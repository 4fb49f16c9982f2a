#pragma once
// The controller against the simulated VOQ08A, sound card and the fixture
// project's room, for opening and saving projects and the verification
// measurement: the program starts with no project, connected (or offline
// after goOffline), with its preferences in the scratch folder.
//
//   TEST_F(ProjectRig, ...) {
//     connectProgram();
//     const std::string project = openFixture();   // a copy in dataFolder()
//     ...
//   }

#include <sys/stat.h>

#include <memory>
#include <string>

#include "CALDelegateInternals.h"
#include "CALPreferences.h"
#include "fixture_project.h"
#include "measurement_rig.h"
#include "voq.h"

class ProjectRig : public MeasurementRig {
 protected:
  static constexpr const char* kTitlePrefix = "VOQ Calibration  -  ";

  ProjectRig() {
    installPreferences(&preferences);
    sim::Room::Settings settings;
    settings.noise_dbfs = fixture::kNoiseDbfs;
    buildRoom(fixture::kPositions, settings);
    sim::placeScene(*room, fixture::responses());
    mkdir(dataFolder().c_str(), 0700);
  }
  ~ProjectRig() override {
    delegate.reset();
    resetProgramState();
    installPreferences(nullptr);
  }

  // The program as started against the box: connected, its type that of the
  // box's model, the sound-card lists scanned, no project.
  void connectProgram() {
    connectBox();
    CALProgramState& state = programState();
    internals(*delegate).softwareType = CALDelegate::softwareTypeForModel(state.currentModelCode);
    delegate->rescanSoundDevices(false, state.live);
    state.live.format.software_type = delegate->programType();
    internals(*delegate).workingState = state.live;
  }
  // The program without the box, as after choosing the offline mode.
  void goOffline() {
    CALProgramState& state = programState();
    voq_close(state.deviceHandle);
    state.deviceHandle = nullptr;
  }

  std::string dataFolder() const { return scratch.path("data"); }
  std::string dataPath(const std::string& name) const { return dataFolder() + "/" + name; }

  // Opens a copy of the fixture project (or a variant) in the data folder;
  // its path.
  std::string openFixture(fixture::Variant variant = fixture::Variant::standard) {
    const std::string project = fixture::copyProject(dataFolder(), variant);
    EXPECT_FALSE(project.empty());
    EXPECT_TRUE(delegate->openMeasurementProject(juce::File(project)));
    return project;
  }

  CALPreferences preferences{"VOQ Calibration"};
};
