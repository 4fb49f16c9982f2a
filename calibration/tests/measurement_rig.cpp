/*
 * Wires a simulated box, sound card and room together and fills in the live project, so that a
 * test can run a whole measurement without hardware. The constructor installs the card and starts
 * the stream state afresh. buildRoom() has to come before addPath(), which writes into the table
 * that buildRoom() sizes. openProject() connects the box, fills in the settings and applies them.
 * The expect functions queue answers to dialogs, and answering a position prompt is what moves the
 * microphone in the room.
 */
#include "measurement_rig.h"

#include <cstring>

#include "playrec.h"
#include "voq.h"

namespace {

const char* const kMicNames[] = {"S", "SL", "SR", "L", "R", "FL", "FR", "RL", "RR"};
const char* const kSpeakerNames[] = {"FL", "FR", "FC", "RL", "RR", "SUB", "FLH", "FRH"};

}  // namespace

// Clears the whole slot first, so no bytes of an earlier name stay behind the new one; a longer
// name is cut to PROJECT_NAME_SIZE - 1 characters and keeps its closing zero.
void setName(char* slot, const char* name) {
  std::memset(slot, 0, PROJECT_NAME_SIZE);
  std::strncpy(slot, name, PROJECT_NAME_SIZE - 1);
}

MeasurementRig::MeasurementRig() {
  card.install();
  // Each test is a program run of its own: the main stream state as the
  // program's start makes it. An earlier test's measurement leaves its split
  // streams and repeat flags there; the program's starts set them afresh, a
  // test that sets up a stream by hand would inherit them.
  playrec_terminate();
  playrec_init();
}

MeasurementRig::~MeasurementRig() {
  // The controller goes before the program state it works on is reset.
  delegate.reset();
  resetProgramState();
  box.setFrameCounterSource({});
}

void MeasurementRig::buildRoom(int positions, const sim::Room::Settings& base) {
  sim::Room::Settings settings = base;
  settings.sample_rate = kSampleRate;
  settings.positions = positions;
  room = std::make_unique<sim::Room>(settings);
  // Starts with no taps for each position and box output, so building the room again drops the
  // paths added before.
  responses.assign(static_cast<size_t>(positions), std::vector<std::vector<float>>(sim::kBoxOutputs));
  card.setRoom(room.get());
  sim::connectBoxToRoom(box, routing, *room, card);
}

void MeasurementRig::addPath(int position, int loudspeaker, double delayFrames, float gain) {
  auto& taps = responses[static_cast<size_t>(position)][static_cast<size_t>(loudspeaker)];
  // Paths add up: the taps kept for this pair gain one more arrival, and the room gets the whole
  // response again.
  sim::addPath(taps, delayFrames, gain);
  room->setResponse(position, loudspeaker, 0, taps);
}

void MeasurementRig::connectBox() {
  CALProgramState& state = programState();
  ASSERT_EQ(voq_open(&state.deviceRecord), VOQ_OK);
  state.deviceHandle = &state.deviceRecord;
  state.currentModelCode = state.deviceRecord.version.model_code;
  ASSERT_EQ(playrec_reinitialize(), paNoError);
  delegate = std::make_unique<CALDelegate>();
}

void MeasurementRig::openProject(int positions, int speakers) {
  connectBox();
  CALProgramState& state = programState();

  ProjectState& live = state.live;
  const char* const devices[] = {"Sim Duplex 8x8", "Sim Mic Box", "Sim Speaker Box", "Sim Headphones"};
  for (int i = 0; i < 4; ++i) {
    std::strcpy(live.input_device_names[i], devices[i]);
    std::strcpy(live.output_device_names[i], devices[i]);
  }
  live.n_input_devices = live.n_output_devices = 4;
  MeasurementSettings& m = live.measurement;
  m.nchan_mic = positions;
  m.nchan_spk = speakers;
  for (int i = 0; i < PROJECT_MAX_MICS; ++i) {
    setName(m.names_mic[i], kMicNames[i % 9]);
    m.mic_calibrator[i] = -120.0f;
  }
  for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s) {
    m.chmap_spk[s] = s;
    setName(m.names_spk[s], kSpeakerNames[s % 8]);
  }
  m.sfreq_Hz = static_cast<float>(kSampleRate);
  // 1 s of sweep and 1 s of pad at 48000 Hz make the 96000 frames of kSegment; segment() relies on
  // these lengths.
  m.sweep_len_s = 1.0f;
  m.sweep_pad_s = 1.0f;
  m.spk_each_position = 1;
  m.nrooms = 1;
  m.rooms[0] = ~uint64_t{0};
  live.main.ir_len_max_ms = 500.0f;
  live.main.f_min_Hz = 20.0f;
  live.main.f_max_Hz = 20000.0f;
  live.dsp.neq = 10;
  live.dsp.apply_trim = live.dsp.apply_eq = 1;
  applyLiveSettings();
}

void MeasurementRig::applyLiveSettings() {
  delegate->updateExcitationFilters();
  delegate->initCalLibrary(nullptr, 0, 1);
}

void MeasurementRig::expectPositionPrompt(int d, const char* name, const char* button) {
  const juce::String text =
      juce::String("Get ready to measure microphone position: ") + juce::String(d + 1) + " (" + name + ")";
  // "Repeat Previous Measurement" needs d of at least 1, since it moves the microphone to d - 1.
  const bool back = juce::String(button) == "Repeat Previous Measurement";
  ui->expectAlert("Measuring", text, button,
                  [this, d, back](juce::Component*) { room->setPosition(back ? d - 1 : d); });
}

void MeasurementRig::expectAllDone(const char* button) {
  ui->expectAlert("Measuring", "All measurements done.", button);
}

std::vector<int> MeasurementRig::modeLog() const {
  std::vector<int> modes;
  for (const sim::ModeRecord& record : box.modeLog()) modes.push_back(record.mode);
  return modes;
}

juce::StringArray MeasurementRig::alertMessages() {
  juce::StringArray texts;
  for (const auto& shown : ui->shown())
    if (shown.kind == "alert") texts.add(shown.message);
  return texts;
}

// Recordings lie position by position, with the loudspeakers in order within each. With 2
// loudspeakers, position 1 and loudspeaker 1 start at (1 * 2 + 1) * 96000 = 288000. The
// loudspeaker count is read from the live settings at the time of the call.
const float* MeasurementRig::segment(int position, int loudspeaker) const {
  const CALProgramState& state = programState();
  return state.measurementData.data() +
         (static_cast<size_t>(position) * static_cast<size_t>(state.live.measurement.nchan_spk) +
          loudspeaker) *
             kSegment;
}
