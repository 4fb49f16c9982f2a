// The backend table: real PortAudio unless a simulator is installed.

#include "playrec_internal.h"

namespace {

// Forwards each table entry to the matching Pa_ function through captureless lambdas, which
// convert to the plain function pointers the C struct needs and ignore self. One process-wide
// table lives inside installed(); backend() hands out a const reference to it and
// playrec_backend_install overwrites it in place, so a reference taken earlier sees the new
// entries.
playrec_backend portAudio() {
  playrec_backend b{};
  b.initialize = [](void*) { return Pa_Initialize(); };
  b.terminate = [](void*) { return Pa_Terminate(); };
  b.get_device_count = [](void*) { return Pa_GetDeviceCount(); };
  b.get_default_input_device = [](void*) { return Pa_GetDefaultInputDevice(); };
  b.get_default_output_device = [](void*) { return Pa_GetDefaultOutputDevice(); };
  b.get_device_info = [](void*, PaDeviceIndex device) { return Pa_GetDeviceInfo(device); };
  b.get_host_api_info = [](void*, PaHostApiIndex api) { return Pa_GetHostApiInfo(api); };
  b.open_stream = [](void*, PaStream** stream, const PaStreamParameters* input,
                     const PaStreamParameters* output, double rate, unsigned long frames, PaStreamFlags flags,
                     PaStreamCallback* callback, void* user) {
    return Pa_OpenStream(stream, input, output, rate, frames, flags, callback, user);
  };
  b.start_stream = [](void*, PaStream* stream) { return Pa_StartStream(stream); };
  b.close_stream = [](void*, PaStream* stream) { return Pa_CloseStream(stream); };
  return b;
}

playrec_backend& installed() {
  // Built on first use, so a call made during another file's static initialisation still finds a
  // filled table.
  static playrec_backend b = portAudio();
  return b;
}

}  // namespace

namespace playrec {

const playrec_backend& backend() { return installed(); }

}  // namespace playrec

extern "C" void playrec_backend_install(const playrec_backend* backend) {
  // Only the table is copied; whatever its self points to must stay alive while it is installed.
  installed() = backend ? *backend : portAudio();
}
