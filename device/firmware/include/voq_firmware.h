#pragma once
/* The firmware images VOQ Configuration carries, generated when building:
 * the microcontroller firmware as Intel HEX text, one DSP image per model and
 * the two images of the HDMI 2.0b board (its HDCP part and its
 * microcontroller).
 *
 * Each image starts its program with a version marker of
 * VOQ_FIRMWARE_MARKER_SIZE bytes (the microcontroller's at byte address
 * 0x6000, the others at offset 0):
 *   0..3   "KVFW"
 *   4      kind (VOQ_FIRMWARE_KIND_)
 *   5..7   version major, minor, patch
 *   8..9   target (u16 LE): the model code of a DSP image, the HDMI hardware
 *          byte of an HDMI image, 0 for the microcontroller
 *   10     flags: bit 7 for the DSP image of boxes with an AES output
 *   11     0
 *   12..15 length of the program in bytes, marker included (u32 LE)
 *   16..19 CRC-32 (IEEE 802.3) of the bytes after the marker (u32 LE)
 * The simulated box reads the marker to learn what was flashed. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the carried images bring. */
enum {
  VOQ_FIRMWARE_MAJOR = 4,
  VOQ_FIRMWARE_MINOR = 0,
  VOQ_FIRMWARE_PATCH = 1,
  VOQ_FIRMWARE_DSP_MAJOR = 6,
  VOQ_FIRMWARE_DSP_MINOR = 0,
  VOQ_FIRMWARE_HDMI_MAJOR = 46,
  VOQ_FIRMWARE_HDMI_MINOR = 52,
  VOQ_FIRMWARE_HDMI_HARDWARE = 0x38 /* HDMI 2.0b */
};

enum {
  VOQ_FIRMWARE_KIND_MICROCONTROLLER = 1,
  VOQ_FIRMWARE_KIND_DSP = 2,
  VOQ_FIRMWARE_KIND_HDMI_MICROCONTROLLER = 3,
  VOQ_FIRMWARE_KIND_HDMI_PART2 = 4, /* the HDCP image */
  VOQ_FIRMWARE_KIND_HDMI_PART3 = 5
};

enum {
  VOQ_FIRMWARE_MARKER_SIZE = 20,
  VOQ_FIRMWARE_FLAG_AES_OUTPUT = 0x80,
  /* Byte address of the microcontroller program (and of its marker). */
  VOQ_FIRMWARE_MICROCONTROLLER_START = 0x6000
};

typedef struct voq_firmware_image {
  const uint8_t* data; /* null when there is no image */
  size_t size;         /* bytes */
} voq_firmware_image;

typedef struct voq_firmware_marker {
  uint8_t kind;
  uint8_t major;
  uint8_t minor;
  uint8_t patch;
  uint16_t target;
  uint8_t flags;
  uint32_t length; /* bytes of the program, marker included */
} voq_firmware_marker;

/* The microcontroller firmware as Intel HEX text (no terminator). */
voq_firmware_image voq_firmware_microcontroller_hex(void);

/* The DSP image for a model code and the version's hardware flags: 577 and
 * 1089 share one, 2113 has its own, 4161 has one with and one without the
 * AES output (bit 7 of the flags). Other codes have none (null data). */
voq_firmware_image voq_firmware_dsp(int model_code, uint8_t hardware_flags);

/* The HDMI 2.0b board's images: part 2 (HDCP) and its microcontroller. */
voq_firmware_image voq_firmware_hdmi_hdcp(void);
voq_firmware_image voq_firmware_hdmi_microcontroller(void);

/* Reads the marker at the start of `bytes` (`available` bytes there). 0 when
 * the magic is there, the length lies between the marker size and
 * `available`, and the CRC matches; else 1 (*marker untouched). */
int voq_firmware_read_marker(const uint8_t* bytes, size_t available, voq_firmware_marker* marker);

/* Writes the marker into the first VOQ_FIRMWARE_MARKER_SIZE bytes of a
 * program of marker->length bytes, with the CRC of the rest. 0, or 1 when
 * the length is shorter than the marker. */
int voq_firmware_seal(uint8_t* program, const voq_firmware_marker* marker);

#ifdef __cplusplus
}
#endif
