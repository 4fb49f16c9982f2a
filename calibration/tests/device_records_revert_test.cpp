// Mixer > Revert to VOQ and Import .voq rebuild the mixer from the held
// device records, and File > Revert to Saved brings back the saved project:
// afterwards the working copy equals the live record, so an ordinary edit
// on a page never sends the clarity values from before; the Clarity view's
// room levels and the running upmix engine take the values brought.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "CALDelegateInternals.h"
#include "ClarityComponent.h"
#include "ToneControlPanel.h"
#include "auralization_params.h"
#include "clarity_plot.h"
#include "mixer_panel_rig.h"
#include "stereo_upmix_engine.h"
#include "voq_export.h"

namespace {

using mixertest::typeInto;

// Clarity bytes on the wire: er round(ms x 0.2), rgain round(dB x -10),
// rt60 round(ms x 0.02); sub-index 0 the switch, 1..4 er, 5..8 rgain, 9..12
// rt60.
constexpr uint8_t erSubIndex = 1, gainSubIndex = 5, rt60SubIndex = 9;

struct Clarity {
  float er_ms, rgain_dB, rt60_ms;
  uint8_t erByte() const { return static_cast<uint8_t>(er_ms * 0.2f + 0.5f); }
};

const Clarity onTheBox{20.0f, -6.0f, 500.0f};
const Clarity edited{60.0f, -2.0f, 900.0f};
const Clarity inTheFile{30.0f, -9.0f, 700.0f};
const Clarity whenSaved{40.0f, -4.0f, 600.0f};

// The level of a band's room model in closed form: the direct block less
// the reverberation left after the r early blocks, g l^r (1 + q + q^2 ...)
// with q = (1 - g) l over the blocks up to the 14th; l is the energy decay
// of one block of 512 frames (60 dB in rt60).
double roomLevelDb(double fs, const Clarity& c) {
  const int r = std::clamp(static_cast<int>(std::lround(c.er_ms * fs / 1000.0 / 512.0)), 1, 14);
  const double g = std::min(std::pow(10.0, c.rgain_dB / 10.0), 1.0);
  const double l = std::pow(10.0, -6.0 * 512.0 / (c.rt60_ms * fs / 1000.0));
  const double q = (1.0 - g) * l;
  return 10.0 * std::log10(1.0 - g * std::pow(l, r) * (1.0 - std::pow(q, 14 - r)) / (1.0 - q));
}

// A command that brings clarity values: what it needs first, and the
// values it brings.
struct BringingCommand {
  const char* label;
  std::function<void()> prepare;
  juce::CommandID command;
  Clarity brought;
};

class DeviceRecordsCommands : public MixerPanelRig {
 protected:
  void SetUp() override {
    MixerPanelRig::SetUp();
    connectWithProject({4, 0});
  }

  // The box holds `onTheBox` in every band, and the program takes its
  // records as the start-up does.
  void takeTheBoxsRecords() {
    takeProject();
    box.setValue(2, 19, {0}, {1});
    for (uint8_t b = 0; b < DSP_CLARITY_BANDS; ++b) {
      box.setValue(2, 19, {static_cast<uint8_t>(erSubIndex + b)}, {onTheBox.erByte()});
      box.setValue(2, 19, {static_cast<uint8_t>(gainSubIndex + b)}, {60});
      box.setValue(2, 19, {static_cast<uint8_t>(rt60SubIndex + b)}, {10});
    }
    CALProgramState& s = state();
    s.currentModelCode = s.deviceRecord.version.model_code;
    ASSERT_EQ(voq_get_calibration(s.deviceHandle, &s.currentCalibration), VOQ_OK);
    ASSERT_EQ(voq_get_setup(s.deviceHandle, &s.currentSetup), VOQ_OK);
    ASSERT_EQ(voq_get_control(s.deviceHandle, &s.currentControl), VOQ_OK);
    ASSERT_EQ(voq_get_inputs(s.deviceHandle, &s.currentInputs), VOQ_OK);
    ASSERT_EQ(voq_get_presets(s.deviceHandle, &s.currentPresets), VOQ_OK);
    s.deviceSettingsSource = CALProgramState::settingsReadFromBox;
    delegate->convertDeviceEqTypes(false);
    s.deviceCopy = live().dsp;
    internals(*delegate).workingState = s.saved = s.live;
    ASSERT_EQ(live().dsp.er_ms[0], onTheBox.er_ms);
    box.clearLogs();
  }

  // The clarity edit of the Clarity view: the working record passed back.
  void editClarity(const Clarity& c) {
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
      working().er_ms[b] = c.er_ms;
      working().r_gain_dB[b] = c.rgain_dB;
      working().r_rt60_ms[b] = c.rt60_ms;
    }
    delegate->setMixerSettings(working(), true);
  }

  // The bass level typed into the tone-control panel (the bass-management
  // panel takes no typing here: the project has no Small loudspeaker).
  void editToneBassOnThePage() {
    ToneControlPanel panel(*delegate);
    panel.refreshFromDelegate();
    typeInto(panel.getBassGainSlider(), "4");
    ASSERT_EQ(live().dsp.bass_gain, 4.0f);
  }

  bool run(juce::CommandID command) {
    return delegate->perform(juce::ApplicationCommandTarget::InvocationInfo(command));
  }

  // The early-reflection bytes of band 0 the box took since the last look.
  std::vector<int> erWrites() {
    std::vector<int> bytes;
    for (const sim::WriteRecord& w : box.writeLog())
      if (w.group == 2 && w.index == 19 && w.payload.size() >= 2 && w.payload[0] == erSubIndex)
        bytes.push_back(w.payload[1]);
    box.clearLogs();
    return bytes;
  }

  bool copiesAgree() const {
    return std::memcmp(&live().dsp, &internals(*delegate).workingState.dsp, sizeof(DspParams)) == 0;
  }

  // Revert to VOQ brings the box's values; Import .voq those of a file
  // written from the held records with other clarity values; Revert to
  // Saved those of the project as the user saved it before the last edit.
  std::vector<BringingCommand> bringingCommands() {
    return {{"Revert to VOQ", [] {}, CALDelegate::revertMixerToVoqCommand, onTheBox},
            {"Import .voq",
             [this] {
               const std::string voqFile = scratch.path("settings.voq");
               CALProgramState& s = state();
               VoqRecords records{s.currentControl, s.currentSetup, s.currentInputs, s.currentPresets,
                                  s.currentCalibration};
               for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
                 records.setup.clarity_er_ms[b] = inTheFile.er_ms;
                 records.setup.clarity_r_gain_dB[b] = inTheFile.rgain_dB;
                 records.setup.clarity_rt60_ms[b] = inTheFile.rt60_ms;
               }
               ASSERT_TRUE(saveVoqExport(voqFile.c_str(), VOQ_MODEL_VOQ08A, records, true));
               ui->answerChooser(juce::File(voqFile));
             },
             CALDelegate::importVoqCommand, inTheFile},
            {"Revert to Saved",
             [this] {
               editClarity(whenSaved);
               ui->answerChooser(juce::File(scratch.path("project.voqc")));
               ASSERT_TRUE(delegate->saveMeasurement());
               editClarity(edited);
               box.clearLogs();
             },
             CALDelegate::revertToSavedCommand, whenSaved}};
  }
};

TEST_F(DeviceRecordsCommands, AnEditAfterTheCommandKeepsTheValuesItBrought) {
  for (const BringingCommand& c : bringingCommands()) {
    SCOPED_TRACE(c.label);
    takeTheBoxsRecords();
    editClarity(edited);
    ASSERT_EQ(erWrites(), std::vector<int>{edited.erByte()});

    c.prepare();
    ASSERT_TRUE(run(c.command));
    EXPECT_EQ(live().dsp.er_ms[0], c.brought.er_ms);
    EXPECT_EQ(live().dsp.r_gain_dB[3], c.brought.rgain_dB);
    EXPECT_EQ(live().dsp.r_rt60_ms[2], c.brought.rt60_ms);
    EXPECT_TRUE(copiesAgree()) << "the working copy equals the live record";
    EXPECT_EQ(erWrites(), std::vector<int>{c.brought.erByte()});

    editToneBassOnThePage();
    EXPECT_EQ(erWrites(), std::vector<int>{}) << "no clarity write after the edit";
    EXPECT_EQ(box.value(2, 19, {erSubIndex}), std::vector<uint8_t>{c.brought.erByte()});
    EXPECT_EQ(live().dsp.er_ms[0], c.brought.er_ms);
    EXPECT_TRUE(copiesAgree());

    ClarityComponent view(*delegate);
    view.updatePlot();
    EXPECT_EQ(dynamic_cast<juce::Slider*>(view.findChildWithID("ER legnth"))->getValue(), c.brought.er_ms);
    EXPECT_EQ(dynamic_cast<juce::Slider*>(view.findChildWithID("Reverb time"))->getValue(),
              c.brought.rt60_ms);
  }
}

// The upmix engine stands for the one a headphone auralization runs: it
// takes the values brought before its next frame.
TEST_F(DeviceRecordsCommands, TheClarityViewAndTheUpmixEngineTakeTheValuesBrought) {
  for (const BringingCommand& c : bringingCommands()) {
    SCOPED_TRACE(c.label);
    takeTheBoxsRecords();
    M2nHandle* engine = openStereoEngine();
    state().depthImmersionHandle = engine;
    working().apply_kestrova = 1;  // the engine at work, its clarity stage too
    working().depth = 0.9f;
    working().clarity = 0.6f;
    editClarity(edited);
    const DspParams whenEdited = live().dsp;

    c.prepare();
    ASSERT_TRUE(run(c.command));
    ASSERT_EQ(live().dsp.er_ms[0], c.brought.er_ms);
    ClarityComponent view(*delegate);
    view.updatePlot();
    auto* bands = dynamic_cast<juce::ComboBox*>(view.findChildWithID("band combo box"));
    ASSERT_NE(bands, nullptr);
    const double level = roomLevelDb(live().measurement.sfreq_Hz, c.brought);
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
      EXPECT_NEAR(delegate->roomLevelDb(b), level, 1e-4) << b;
      EXPECT_EQ(bands->getItemText(b).toStdString(), clarityBandItem(b, static_cast<float>(level))) << b;
    }

    const M2nParams beforeTheCommand = upmixParamsFor(whenEdited);
    expectPlaysAsGiven(engine, upmixParamsFor(live().dsp), &beforeTheCommand);
    m2n_close(state().depthImmersionHandle.exchange(nullptr));
  }
}

}  // namespace
