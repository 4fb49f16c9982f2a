// Initialisation, the main state and the device lists.

#include <cstdio>
#include <cstdlib>
#include <new>

#include "playrec_internal.h"

namespace {

// Holds the process-wide initialised mark, the main state and both device lists, which the
// accessors hand out as pointers to the same static objects. PortAudio must be initialised before
// a scan or device query, as these go to the backend without checking the mark. Terminating leaves
// the lists as they were, so their info pointers are usable again only after a new scan.
bool initialised = false;
PlayrecState mainState;
PlayrecDeviceList inputList;
PlayrecDeviceList outputList;

void resetMainState() {
  // Must come before the record is overwritten, or the only pointers to its buffers would be lost.
  playrec_free_buffers(&mainState);
  new (&mainState) PlayrecState();  // trivially destructible: a fresh zeroed record
  mainState.input_device = -1;
  mainState.output_device = -1;
  mainState.callback = playrec_callback;
}

void clearList(PlayrecDeviceList& list) {
  list.count = 0;
  list.default_device = -1;
  for (auto& entry : list.entries) entry = {-1, nullptr, -1};
}

void append(PlayrecDeviceList& list, int32_t device, const PaDeviceInfo* info, int32_t hostApiType,
            int32_t defaultDevice) {
  // No bounds check here: the scan visits at most PLAYREC_MAX_DEVICES indices and appends each at
  // most once per list.
  list.entries[list.count++] = {device, info, hostApiType};
  if (device == defaultDevice) list.default_device = device;
}

}  // namespace

extern "C" {

void playrec_init(void) {
  if (initialised) return;
  const auto& pa = playrec::backend();
  const PaError error = pa.initialize(pa.self);
  if (error != paNoError) {
    playrec::printError(error);
    std::fprintf(stderr, "ERROR (%d) in playrec_init!\n", error);
    std::exit(-1);
  }
  initialised = true;
  resetMainState();
}

void playrec_terminate(void) {
  const auto& pa = playrec::backend();
  pa.terminate(pa.self);
  initialised = false;
}

// Keeps the main state with its buffers and chosen devices; after a failure the cleared mark lets
// a later playrec_init try again, which does reset that state.
PaError playrec_reinitialize(void) {
  playrec_terminate();
  const auto& pa = playrec::backend();
  const PaError error = pa.initialize(pa.self);
  initialised = error == paNoError;
  return error;
}

PlayrecState* playrec_main_state(void) { return &mainState; }

void playrec_free_buffers(PlayrecState* state) {
  std::free(state->play_buffer);
  std::free(state->rec_buffer);
  state->play_buffer = nullptr;
  state->rec_buffer = nullptr;
  state->play_frames = state->play_channels = 0;
  state->rec_frames = state->rec_channels = 0;
}

void playrec_scan_devices(void) {
  clearList(inputList);
  clearList(outputList);
  const auto& pa = playrec::backend();
  const PaDeviceIndex count = pa.get_device_count(pa.self);
  // PortAudio reports a failure as a negative count, so this also covers errors; both lists stay
  // empty.
  if (count < 1) return;
  const PaDeviceIndex defaultInput = pa.get_default_input_device(pa.self);
  const PaDeviceIndex defaultOutput = pa.get_default_output_device(pa.self);
  // The limit applies to the index, not the list length: a default device at index 40 is never
  // reached and default_device stays -1.
  for (PaDeviceIndex i = 0; i < count && i < PLAYREC_MAX_DEVICES; ++i) {
    const PaDeviceInfo* info = pa.get_device_info(pa.self, i);
    if (!info) continue;
    const PaHostApiInfo* api = pa.get_host_api_info(pa.self, info->hostApi);
    const int32_t apiType = api ? api->type : -1;
    if (info->maxInputChannels > 0) append(inputList, i, info, apiType, defaultInput);
    if (info->maxOutputChannels > 0) append(outputList, i, info, apiType, defaultOutput);
  }
}

const PlayrecDeviceList* playrec_input_devices(void) { return &inputList; }
const PlayrecDeviceList* playrec_output_devices(void) { return &outputList; }

const PaDeviceInfo* playrec_device_info(int32_t device) {
  const auto& pa = playrec::backend();
  return pa.get_device_info(pa.self, device);
}

}  // extern "C"
