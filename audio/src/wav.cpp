// RIFF/WAVE writing, the format record and the handle; reading is in
// wav_read.cpp. Integers in the file are little-endian and are assembled
// byte by byte; float samples are copied as they stand, which needs a
// little-endian host.

#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wav_internal.h"

// Writes WAVE files from float samples, translates a header into a format record and manages the
// handle's memory. Opening for writing checks the format, fills the header in the handle and puts
// it on disk with an empty data chunk. Each write then converts samples through the handle's
// buffer and raises data_size and riff_size together, in memory. The header on disk learns the
// final sizes when wav_close pads the data and calls wav_write_header again, so a written file is
// complete only after a successful close.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "float samples are copied as they stand in the file");

namespace wav_internal {

// The handle starts zeroed, so file is null and both sizes are 0; discard can therefore take it at
// any stage of an open.
WavFile* new_handle(int32_t mode) {
  WavFile* wav = static_cast<WavFile*>(std::calloc(1, sizeof(WavFile)));
  if (!wav) return nullptr;
  wav->buffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
  if (!wav->buffer) {
    std::free(wav);
    return nullptr;
  }
  wav->buffer_size = kBufferSize;
  wav->mode = mode;
  std::memcpy(wav->data_id, "data", 4);
  return wav;
}

// Needs a handle that is not null, but accepts one without a file. The null result lets an opener
// free and fail in one return statement.
WavFile* discard(WavFile* wav) {
  if (wav->file) std::fclose(wav->file);
  std::free(wav->buffer);
  std::free(wav);
  return nullptr;
}

}  // namespace wav_internal

namespace {

using namespace wav_internal;

bool write_bytes(FILE* f, const void* from, size_t count) { return std::fwrite(from, 1, count, f) == count; }

// The casts keep the low 8 bits, so 0x1234 is written as 0x34, 0x12.
bool write_u16(FILE* f, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return write_bytes(f, b, sizeof b);
}

bool write_u32(FILE* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return write_bytes(f, b, sizeof b);
}

// The format is checked in full before the file is opened, because "wb" empties an existing file.
WavFile* open_for_writing(const char* path, const WavFormat* format) {
  const int32_t code = format->code;
  const int bytes = bytes_per_sample(code);
  if (bytes == 0) {
    std::fprintf(stderr, "%s: Unsupported WAVE format for writing (%#x)\n", program(),
                 static_cast<unsigned>(code));
    return nullptr;
  }
  const int64_t block_align = int64_t(format->channels) * bytes;
  const double rate = std::round(double(format->fs));
  // Block size and byte rate have to fit their 16-bit and 32-bit header fields: 2 channels of 24
  // bits at 48000 Hz give 6 and 288000. Writing the rate test as a negated comparison also turns
  // away a rate that is not a number.
  if (format->channels < 1 || block_align > UINT16_MAX || !(rate >= 1.0) || rate * block_align > UINT32_MAX) {
    std::fprintf(stderr, "%s: Unsupported WAVE format for writing (%d channels, %g Hz)\n", program(),
                 format->channels, double(format->fs));
    return nullptr;
  }
  WavFile* wav = new_handle(1);
  if (!wav) return nullptr;
  WavHeader* h = &wav->header;
  std::memcpy(h->riff_id, "RIFF", 4);
  std::memcpy(h->wave_id, "WAVE", 4);
  std::memcpy(h->fmt_id, "fmt ", 4);
  // The plain record serves 8 and 16 bits in one or two channels; wider integers or more channels
  // get the extensible one, with channel_mask left at 0.
  const bool plain = code <= WAV_PCM_16 && format->channels <= 2;
  if (code == WAV_FLOAT_32) {
    h->format_tag = kTagFloat;
    h->fmt_size = kFloatFmtSize;
  } else if (plain) {
    h->format_tag = kTagPcm;
    h->fmt_size = kPlainFmtSize;
  } else {
    h->format_tag = kTagExtensible;
    h->fmt_size = kExtensibleFmtSize;
    h->cb_size = kExtensionSize;
    h->valid_bits = static_cast<uint16_t>(8 * bytes);
    h->subformat[0] = kTagPcm;
    std::memcpy(h->subformat + 4, kGuidTail, sizeof kGuidTail);
  }
  h->channels = static_cast<uint16_t>(format->channels);
  h->sample_rate = static_cast<uint32_t>(rate);
  h->block_align = static_cast<uint16_t>(block_align);
  h->byte_rate = h->sample_rate * h->block_align;
  h->bits = static_cast<uint16_t>(8 * bytes);
  // The 20 bytes are the WAVE id (4) and the id and size of the "fmt " and "data" chunks (8 each).
  // A plain header thus starts with 16 + 20 = 36.
  h->riff_size = h->fmt_size + 20;
  wav->file = std::fopen(path, "wb");
  // wav_write_header returns to the position it found, here 0, so the seek to data_offset is
  // needed to keep the first samples from overwriting the header.
  if (!wav->file || wav_write_header(wav) != 0 || fseeko(wav->file, wav->data_offset, SEEK_SET) != 0)
    return discard(wav);
  return wav;
}

// Rounds x times scale (halves away from zero) into lo..hi; not a number is 0.
int64_t quantize(float x, double scale, double lo, double hi) {
  // Worked out in double, because a float cannot hold limits such as 2147483647. At 16 bits 0.5
  // becomes 16384, and 1.0 becomes 32768, which is clamped to 32767.
  const double v = std::round(double(x) * scale);
  // This test must come before the cast, as clamp passes a NaN through and converting one to an
  // integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, lo, hi));
}

// The buffer b must have room for bytes_per_sample(code) bytes.
void encode_sample(float x, int32_t code, uint8_t* b) {
  uint32_t v = 0;
  switch (code) {
    case WAV_PCM_8:
      // 8-bit samples are stored unsigned around 128: -1.0 gives 0, 0.0 gives 128 and 1.0 gives
      // 255.
      b[0] = static_cast<uint8_t>(quantize(x, 128.0, -128.0, 127.0) + 128);
      return;
    case WAV_PCM_16:
      v = static_cast<uint32_t>(quantize(x, 32768.0, -32768.0, 32767.0));
      break;
    case WAV_PCM_24:
      v = static_cast<uint32_t>(quantize(x, 8388608.0, -8388608.0, 8388607.0));
      break;
    case WAV_PCM_32:
      v = static_cast<uint32_t>(quantize(x, 2147483648.0, -2147483648.0, 2147483647.0));
      break;
    default:
      // Floats keep their exact bits, so values beyond -1..1 are not clamped.
      std::memcpy(b, &x, sizeof x);
      return;
  }
  // The unsigned cast kept the two's complement bits, so the low bytes suffice: -0.5 at 16 bits is
  // -16384, written as 0x00, 0xC0.
  for (int i = 0; i < bytes_per_sample(code); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" {

// For mode 0 the format is filled in from the file; for mode 1 it is the caller's request.
WavFile* wav_open(const char* path, int mode, WavFormat* format) {
  if (!path || !format) return nullptr;
  if (mode == 0) return open_for_reading(path, format, nullptr, nullptr, nullptr);
  if (mode == 1) return open_for_writing(path, format);
  return nullptr;
}

// Returns 0, or 1 for a header it cannot use, and touches out only on success. The reader and
// wav_write_float both rely on it.
int wav_decode_format(const WavHeader* h, uint32_t data_size, WavFormat* out) {
  int32_t code;
  // Guards the division that gives the frame count.
  if (h->block_align == 0) return 1;
  const auto pcm_code = [](uint16_t bits) {
    return bits == 8 ? 0 : bits == 16 ? 1 : bits == 24 ? 2 : bits == 32 ? 3 : -1;
  };
  if (h->format_tag == kTagPcm) {
    code = pcm_code(h->bits);
    if (code < 0) {
      std::fprintf(stderr, "%s: Unsupported WAVE PCM format for reading(%d bits/sample)\n", program(),
                   h->bits);
      return 1;
    }
  } else if (h->format_tag == kTagFloat) {
    // The bit depth is not looked at here; open_for_reading refuses other float widths when
    // block_align differs from 4 bytes per channel.
    code = WAV_FLOAT_32;
  } else if (h->format_tag == kTagExtensible) {
    // A shorter chunk does not hold the sub-format field.
    if (h->fmt_size < kExtensibleFmtSize) return 1;
    const uint32_t subformat = little_endian(h->subformat, 4);
    if (subformat == kTagFloat) {
      code = WAV_FLOAT_32;
    } else if (subformat == kTagPcm) {
      code = pcm_code(h->bits);
      if (code < 0) {
        std::fprintf(stderr, "%s: Unsupported WAVE PCM format for reading (%d bits/sample)\n", program(),
                     h->bits);
        return 1;
      }
    } else {
      std::fprintf(stderr, "%s: Unsupported WAVE extensible format for reading (%#x)\n", program(),
                   subformat);
      return 1;
    }
  } else {
    std::fprintf(stderr, "%s: Unsupported WAVE format for reading (%#x)\n", program(), h->format_tag);
    return 1;
  }
  // The division drops a partial frame at the end: 10 bytes in blocks of 4 make 2 frames.
  out->frames = data_size / h->block_align;
  out->channels = h->channels;
  out->fs = static_cast<float>(h->sample_rate);
  out->code = code;
  out->bits = 8 * bytes_per_sample(code);
  return 0;
}

// Returns the whole frames written, which may be fewer than asked for when the disk fails or the
// size limit is reached.
int64_t wav_write_float(WavFile* wav, const float* in, int64_t frames) {
  WavFormat format;
  if (!wav || wav->mode != 1 || !in || frames < 1 || wav_decode_format(&wav->header, wav->data_size, &format))
    return 0;
  // The sizes in the header must stay within 32 bits.
  const int64_t room = int64_t(UINT32_MAX) - (int64_t(wav->header.fmt_size) + 21) - int64_t(wav->data_size);
  // Cuts the request to the whole frames that still fit. The 21 in room is the 20 bytes of
  // riff_size beside the format fields, plus a possible pad byte.
  frames = std::min(frames, std::max<int64_t>(room, 0) / wav->header.block_align);
  const int bytes = bytes_per_sample(format.code);
  const int64_t values = frames * format.channels;
  int64_t done = 0;
  while (done < values) {
    // A piece may end inside a frame, as with 8192 / 3 = 2730 values of 24 bits, since progress is
    // counted in values.
    const int64_t count = std::min(values - done, wav->buffer_size / bytes);
    for (int64_t i = 0; i < count; ++i) encode_sample(in[done + i], format.code, wav->buffer + i * bytes);
    const size_t written =
        std::fwrite(wav->buffer, static_cast<size_t>(bytes), static_cast<size_t>(count), wav->file);
    // A short write is followed by another try with the rest; only a write of nothing ends the
    // loop.
    if (written == 0) break;
    done += int64_t(written);
  }
  const int64_t frames_written = done / format.channels;
  const uint32_t grown = static_cast<uint32_t>(frames_written * wav->header.block_align);
  // Both sizes grow by the same amount, which keeps the equality that wav_write_header checks.
  wav->data_size += grown;
  wav->header.riff_size += grown;
  // A frame cut short by a failed write is dropped: the next one overwrites it.
  if (done % format.channels != 0) fseeko(wav->file, wav->data_offset + wav->data_size, SEEK_SET);
  return frames_written;
}

// Puts back the file position, so it can run between writes as well as at open and close. Returns
// 0, or 1 on failure.
int wav_write_header(WavFile* wav) {
  WavHeader* h = &wav->header;
  // For odd data, riff_size must already count the pad byte: 3 bytes after a plain header need 16
  // + 3 + 20 + 1 = 40.
  const uint64_t expected = uint64_t(h->fmt_size) + wav->data_size + 20 + (wav->data_size & 1);
  if (h->riff_size != expected) {
    std::fprintf(stderr,
                 "%s: ERROR: WAVE file size (%u) is not equal to the sum of its header (%u) and data (%u)!\n",
                 program(), h->riff_size, h->fmt_size, wav->data_size);
    return 1;
  }
  FILE* f = wav->file;
  const int64_t position = ftello(f);
  if (position < 0 || fseeko(f, 0, SEEK_SET) != 0) return 1;
  bool ok = write_bytes(f, h->riff_id, 4) && write_u32(f, h->riff_size) && write_bytes(f, h->wave_id, 4) &&
            write_bytes(f, h->fmt_id, 4) && write_u32(f, h->fmt_size);
  uint32_t written = 0;
  if (h->fmt_size >= kPlainFmtSize) {
    ok = ok && write_u16(f, h->format_tag) && write_u16(f, h->channels) && write_u32(f, h->sample_rate) &&
         write_u32(f, h->byte_rate) && write_u16(f, h->block_align) && write_u16(f, h->bits);
    written = kPlainFmtSize;
  }
  if (h->fmt_size >= kFloatFmtSize) {
    ok = ok && write_u16(f, h->cb_size);
    written = kFloatFmtSize;
  }
  if (h->fmt_size >= kExtensibleFmtSize && h->cb_size >= kExtensionSize) {
    ok = ok && write_u16(f, h->valid_bits) && write_u32(f, h->channel_mask) &&
         write_bytes(f, h->subformat, sizeof h->subformat);
    written = kExtensibleFmtSize;
  }
  // The sizes set by open_for_writing (16, 18 and 40) are fully covered above and need no padding.
  if (h->fmt_size > written) {
    std::fprintf(stderr, "%s: WARNING: zero padding WAVE header by %ld bytes. Something fishy happend!\n",
                 program(), static_cast<long>(h->fmt_size - written));
    for (uint32_t i = written; i < h->fmt_size && ok; ++i) ok = std::fputc(0, f) != EOF;
  }
  ok = ok && write_bytes(f, wav->data_id, 4) && write_u32(f, wav->data_size);
  // The data starts 28 bytes plus fmt_size into the file, so at 44 for a plain header.
  if (ok) wav->data_offset = ftello(f);
  return ok && fseeko(f, position, SEEK_SET) == 0 ? 0 : 1;
}

// Frees the handle whatever the result, so it must not be used afterwards. Returns 1 if a step
// failed.
int wav_close(WavFile* wav) {
  if (!wav) return 1;
  int result = 0;
  if (wav->mode == 1) {
    if (wav->data_size & 1) {
      if (fseeko(wav->file, wav->data_offset + wav->data_size, SEEK_SET) != 0 ||
          std::fputc(0, wav->file) == EOF)
        result = 1;
      // Counted even when the pad byte could not be written, since wav_write_header would
      // otherwise refuse the sizes.
      wav->header.riff_size += 1;
    }
    if (wav_write_header(wav) != 0) result = 1;
  }
  // Closing flushes buffered samples, so a full disk may show up only here.
  if (std::fclose(wav->file) != 0) result = 1;
  // Cleared so that discard does not close the file a second time.
  wav->file = nullptr;
  discard(wav);
  return result;
}

}  // extern "C"
