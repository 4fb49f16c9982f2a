// Sending the live mixer record to the DSP application (connection 2): its
// dsp_params section is written to a temporary file in the per-user
// temporary folder, read back in chunks through the same descriptor and
// sent between a start and a stop message.

#include <climits>
#include <cstdio>
#include <string>

#include "CALPreferences.h"
#include "NORVComponent.h"
#include "base/locations.h"
#include "in_car.h"
#include "project_file.h"
#include "ui/text.h"

namespace {

constexpr const char* sendFileName = "dsp_params_send_tmp.txt";
constexpr const char* openError = "Error: could not open temprorary file for sending parameters.";
constexpr const char* writeError = "Error: could not write temporary file for sending parameters.";

void waitMilliseconds(int ms) {
  juce::Time::waitForMillisecondCounter(juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms));
}

}  // namespace

void NORVComponent::sendDspParams() {
  connectSenderOnce(2);
  char folder[PATH_MAX];
  if (base_temp_dir(folder, sizeof folder) == 0)
    if (CALPreferences* preferences = getPreferences()) preferences->setLastDataFileDirectory(folder);

  // Nothing goes out unless this transmission's own text was written whole;
  // what goes out is read from the file as written, never opened again.
  FILE* file = base_temp_fopen(sendFileName, "w+");
  if (file == nullptr) {
    showMessage(openError);
    return;
  }
  const int written = writeDspParamsFile(file, delegate.liveState().dsp);
  if (written != 0 || std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    showMessage(writeError);
    return;
  }
  transmitDspParams(file);
  std::fclose(file);
}

void NORVComponent::transmitDspParams(FILE* text) {
  sendInt(sender2, "/kestrova/dsp_params_start", 1);
  int chunkCount = 0;
  std::string chunk;
  chunk.reserve(kDspParamsReadsPerChunk * (kDspParamsReadSize - 1));
  for (bool exhausted = false; !exhausted;) {
    chunk.clear();
    exhausted = readDspParamsChunk(text, chunk);
    sendString(sender2, "/kestrova/dsp_params", ui::textFromBytes(latin1ToUtf8(chunk)));
    ++chunkCount;
    waitMilliseconds(1);
  }
  waitMilliseconds(100);
  sendInt(sender2, "/kestrova/dsp_params_stop", chunkCount);
}
