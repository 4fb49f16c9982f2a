#pragma once
/* The audio backend seam: playrec reaches PortAudio only through this table.
 * The default is the real PortAudio; sim/ installs the simulated sound card
 * and room. Every entry has the meaning and results of the PortAudio call of
 * the same name; `self` is handed back to each entry. */

#include <portaudio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct playrec_backend {
  PaError (*initialize)(void* self);
  PaError (*terminate)(void* self);
  PaDeviceIndex (*get_device_count)(void* self);
  PaDeviceIndex (*get_default_input_device)(void* self);
  PaDeviceIndex (*get_default_output_device)(void* self);
  /* Null for an index without a device. */
  const PaDeviceInfo* (*get_device_info)(void* self, PaDeviceIndex device);
  const PaHostApiInfo* (*get_host_api_info)(void* self, PaHostApiIndex host_api);
  PaError (*open_stream)(void* self, PaStream** stream, const PaStreamParameters* input,
                         const PaStreamParameters* output, double sample_rate,
                         unsigned long frames_per_buffer, PaStreamFlags flags, PaStreamCallback* callback,
                         void* user_data);
  PaError (*start_stream)(void* self, PaStream* stream);
  /* Closes a running stream too, discarding what is pending. */
  PaError (*close_stream)(void* self, PaStream* stream);
  void* self;
} playrec_backend;

/* Installs a backend (copied); null restores the real PortAudio. Not to be
 * called while a stream is open. */
void playrec_backend_install(const playrec_backend* backend);

#ifdef __cplusplus
}
#endif
