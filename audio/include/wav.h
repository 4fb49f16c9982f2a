#pragma once
/* RIFF/WAVE files with an interface in 32-bit float samples, interleaved by
 * frame. Reading accepts 8-, 16-, 24- and 32-bit integer PCM and 32-bit IEEE
 * float, in the plain and the extensible form of the format chunk; writing
 * produces plain PCM for 8- and 16-bit files of one or two channels, the
 * extensible form for every other integer layout and the IEEE float form for
 * float files. Sizes in the header are written at open and rewritten on
 * close. Diagnostics go to the standard error stream and begin with the
 * program's name. A handle is used by one thread at a time. */

#include <stddef.h>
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

/* mode 0 opens path for reading and fills format (wav_open_read without
 * hooks); mode 1 creates or truncates it for writing with the caller's
 * format and writes the header.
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

/* ==== Files from outside ====
 * A file the user or the system hands the program is read through these:
 * the reason for a refusal is said, the chunks are walked in time linear in
 * the file's size however many there are, the memory its samples take is
 * bounded by the caller, and a long read tells its progress and ends when
 * asked. */

/* Why a read did not take a file. */
typedef enum WavReadResult {
  WAV_READ_OK = 0,
  WAV_READ_ABSENT,      /* nothing at the path */
  WAV_READ_UNREADABLE,  /* it cannot be opened or read: the error is errno */
  WAV_READ_NOT_REGULAR, /* a folder, a FIFO, a device or a socket */
  WAV_READ_NOT_WAVE,    /* no RIFF/WAVE file, a damaged one or a format not read */
  WAV_READ_TOO_LARGE,   /* its samples take more memory than the caller allows */
  WAV_READ_NO_MEMORY,   /* its samples could not be held */
  WAV_READ_STOPPED      /* the caller's hooks asked it to stop */
} WavReadResult;

/* What a caller follows a long read with, from the reading thread. stop is
 * asked at least every 64 KB of the file walked or 1 MB of samples read
 * (nonzero ends the read); progress gets the fraction done of the step, 0
 * to 1, in steps of at least 1 %. Either may be null. */
typedef struct WavReadHooks {
  int (*stop)(void* context);
  void (*progress)(void* context, double fraction);
  void* context;
} WavReadHooks;

/* Opens path for reading as wav_open does (mode 0), the same diagnostics
 * included, and says why it failed: *result (unless null) gets WAV_READ_OK
 * or WAV_READ_ABSENT, _UNREADABLE, _NOT_REGULAR, _NOT_WAVE, _NO_MEMORY or
 * _STOPPED, and *error (unless null) the errno of a file not there or
 * unreadable. The chunk walk reads the file in blocks and seeks only past
 * chunks longer than a block: its time is linear in the file's size. It ends
 * at the first format and data chunks; what follows them is not read. hooks
 * may be null.
 * @test WavOutside.TheChunkWalkReadsEachByteOnceAndEndsAtTheData, WavOutside.EachRefusalSaysWhy */
WavFile* wav_open_read(const char* path, WavFormat* format, const WavReadHooks* hooks, WavReadResult* result,
                       int* error);

/* Reads up to frames frames from the current position as wav_read_float
 * does, in pieces of about 1 MB of the file with the hooks asked between
 * them (progress: the fraction of frames read). Returns the frames read:
 * fewer when the data end, a read fails (*error, unless null, gets errno;
 * else 0) or the hooks stopped it. */
int64_t wav_read_frames(WavFile* wav, float* out, int64_t frames, const WavReadHooks* hooks, int* error);

/* The frames of format that max_bytes of memory hold as floats: all of its
 * frames, or as many whole frames as fit; 0 for a format without channels. */
int64_t wav_frames_within(const WavFormat* format, size_t max_bytes);

/* Why a read refused a file, as the end of a sentence that begins with its
 * name: the words of base_file_refusal_text for the file itself ("is not a
 * regular file", "could not be read (Permission denied)", ...), "is an
 * unsupported or damaged WAVE file", and "is too large (over 1024 MB once
 * read)" with max_bytes; empty for WAV_READ_OK and WAV_READ_STOPPED. error
 * is the errno of an unreadable file. Always terminated within size bytes. */
void wav_read_refusal_text(WavReadResult result, int error, size_t max_bytes, char* text, size_t size);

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
