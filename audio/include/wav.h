#pragma once
/* RIFF/WAVE files with an interface in 32-bit float samples, interleaved by
 * frame. Reading accepts 8-, 16-, 24- and 32-bit integer PCM and 32-bit IEEE
 * float, in the plain and the extensible form of the format chunk; writing
 * produces plain PCM for 8- and 16-bit files of one or two channels, the
 * extensible form for every other integer layout and the IEEE float form for
 * float files. Sizes in the header are written at open and rewritten on
 * close. Diagnostics go to the standard error stream and begin with the
 * program's name. A handle is used by one thread at a time. */

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sample formats (WavFormat.code). */
enum {
  WAV_PCM_8 = 0, /* unsigned */
  WAV_PCM_16 = 1,
  WAV_PCM_24 = 2,
  WAV_PCM_32 = 3,
  WAV_FLOAT_32 = 4
};

typedef struct WavFormat {
  int64_t frames;   /* frames of sample data (data size / block align); not used when writing */
  int32_t channels; /* channels per frame */
  float fs;         /* sample rate in Hz (written rounded to the nearest integer) */
  int32_t code;     /* WAV_PCM_8 .. WAV_FLOAT_32 */
  int32_t bits;     /* bits per sample: 8, 16, 24, 32, 32 */
} WavFormat;

/* The header fields as they stand in the file (little-endian there). */
typedef struct WavHeader {
  char riff_id[4];
  uint32_t riff_size;
  char wave_id[4];
  char fmt_id[4];
  uint32_t fmt_size;
  uint16_t format_tag; /* 1 PCM, 3 IEEE float, 0xFFFE extensible */
  uint16_t channels;
  uint32_t sample_rate;
  uint32_t byte_rate;
  uint16_t block_align;
  uint16_t bits;
  uint16_t cb_size; /* extension size */
  uint16_t valid_bits;
  uint32_t channel_mask;
  uint8_t subformat[16];
} WavHeader;

typedef struct WavFile {
  WavHeader header;
  char data_id[4];
  uint32_t data_size;  /* bytes of sample data: written so far, or held by the file read */
  int64_t data_offset; /* file position of the first sample */
  FILE* file;
  unsigned char* buffer; /* conversion buffer of buffer_size bytes */
  int64_t buffer_size;
  int32_t mode; /* 0 read, 1 write */
} WavFile;

/* mode 0 opens path for reading and fills format; mode 1 creates or
 * truncates it for writing with the caller's format and writes the header.
 * Afterwards the file position is at the first sample. Returns null, with
 * nothing left allocated or open, when the file cannot be opened, is not a
 * regular file when read (a FIFO or a device is refused without waiting), is
 * no RIFF/WAVE file, has an unsupported format or is damaged (truncated
 * headers, no format or data chunk, no channels, a block align of 0 or one
 * that does not fit the sample format). A data chunk that claims more bytes
 * than the file holds (0xFFFFFFFF from a streaming writer, or a file cut
 * short) is read up to the end of the file: data_size and frames count only
 * the bytes that are there. */
WavFile* wav_open(const char* path, int mode, WavFormat* format);

/* Reads up to frames frames from the current position into out (frames x
 * channels values); fewer when the data or the file ends, leaving the rest
 * of out untouched. */
void wav_read_float(WavFile* wav, float* out, int64_t frames);

/* Converts and appends frames frames of in (values outside -1..1 are
 * clipped for integer formats). Returns the frames written; 0 for a null
 * handle or buffer, frames < 1 or a handle that cannot write. */
int64_t wav_write_float(WavFile* wav, const float* in, int64_t frames);

/* In write mode pads odd data and rewrites the header. Closes the file and
 * frees the handle in every case; returns 0, or nonzero if the pad, the
 * header or the close failed. */
int wav_close(WavFile* wav);

/* Writes the header at the start of the file and returns to the current
 * position. Returns 0, or 1 (nothing written) when the RIFF size does not
 * equal the fmt size + data size + 20 (+1 for odd data), or a write failed. */
int wav_write_header(WavFile* wav);

/* Maps the fmt fields to a format (frames = data_size / block align).
 * Returns 0 when the format is accepted, nonzero (with a message for every
 * unsupported format tag, PCM width and extensible sub-format) otherwise. */
int wav_decode_format(const WavHeader* header, uint32_t data_size, WavFormat* out);

#ifdef __cplusplus
}
#endif
