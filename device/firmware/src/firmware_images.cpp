/*
 * Hands out the generated images as pointer-and-size records, so the bytes themselves are never
 * copied; only the DSP lookup has to choose.
 */
#include "firmware_data.h"
#include "voq_firmware.h"

using namespace voq_firmware_data;

extern "C" {

voq_firmware_image voq_firmware_microcontroller_hex(void) { return microcontrollerHex; }

voq_firmware_image voq_firmware_dsp(int model_code, uint8_t hardware_flags) {
  switch (model_code) {
    case 577:
    case 1089:
      return dspVoq02A04A;
    case 2113:
      return dspVoq08A;
    case 4161:
      // Only bit 7 counts: 0x81 picks the AES image, 0x01 the plain one.
      return (hardware_flags & VOQ_FIRMWARE_FLAG_AES_OUTPUT) ? dspVoq16AAes : dspVoq16A;
    default:
      return {nullptr, 0};
  }
}

voq_firmware_image voq_firmware_hdmi_hdcp(void) { return hdmiHdcp; }

voq_firmware_image voq_firmware_hdmi_microcontroller(void) { return hdmiMicrocontroller; }

}  // extern "C"
