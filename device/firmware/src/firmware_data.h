#pragma once
// The generated images (firmware_data.cpp in the build folder).

#include "voq_firmware.h"

namespace voq_firmware_data {

extern const voq_firmware_image microcontrollerHex;
extern const voq_firmware_image dspVoq02A04A;
extern const voq_firmware_image dspVoq08A;
extern const voq_firmware_image dspVoq16A;
extern const voq_firmware_image dspVoq16AAes;
extern const voq_firmware_image hdmiHdcp;
extern const voq_firmware_image hdmiMicrocontroller;

}  // namespace voq_firmware_data
