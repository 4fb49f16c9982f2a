// RIFF/WAVE reading: the file opened as a regular file, its chunks walked in
// blocks, its samples converted to floats in pieces, and the words for a
// refusal.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/regular_file.h"
#include "wav.h"
#include "wav_internal.h"

namespace wav_internal {
namespace {

// The chunk walk reads the file in blocks of this size; a chunk that ends
// beyond the block is skipped by a seek, so the walk reads each byte of the
// file at most once and seeks at most once per block skipped.
constexpr size_t kWalkBlock = 65536;
// Samples are read in pieces of about this many bytes of the file.
constexpr int64_t kPieceBytes = 1 << 20;

// The caller's hooks: asked to stop, and told the progress in steps of at
// least one per cent.
class Follow {
 public:
  explicit Follow(const WavReadHooks* hooks) : hooks_(hooks) {}

  bool stopped() {
    if (!stopped_ && hooks_ && hooks_->stop && hooks_->stop(hooks_->context) != 0) stopped_ = true;
    return stopped_;
  }
  void tell(double fraction) {
    if (!hooks_ || !hooks_->progress) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const bool done = fraction == 1.0 && told_ < 1.0;
    if (!done && fraction < told_ + 0.01) return;
    told_ = fraction;
    hooks_->progress(hooks_->context, fraction);
  }

 private:
  const WavReadHooks* hooks_;
  bool stopped_ = false;
  double told_ = -1.0;
};

// The bytes of the file from a position on, taken through a block of its
// own.
class ChunkCursor {
 public:
  ChunkCursor(FILE* file, int64_t fileSize, unsigned char* block, Follow& follow)
      : file_(file), fileSize_(fileSize), block_(block), follow_(follow) {}

  // Copies count bytes on; false at the end of the file, on a read error
  // (error()) or when stopped.
  bool take(void* to, size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    while (count > 0) {
      if (at_ == end_ && !refill()) return false;
      const size_t n = std::min(count, end_ - at_);
      std::memcpy(out, block_ + at_, n);
      at_ += n;
      out += n;
      count -= n;
    }
    return true;
  }
  bool takeU16(uint16_t* v) {
    uint8_t b[2];
    if (!take(b, sizeof b)) return false;
    *v = static_cast<uint16_t>(little_endian(b, 2));
    return true;
  }
  bool takeU32(uint32_t* v) {
    uint8_t b[4];
    if (!take(b, sizeof b)) return false;
    *v = little_endian(b, 4);
    return true;
  }
  // Moves count bytes on: within the block, or by a seek beyond it.
  bool skip(uint64_t count) {
    if (count <= end_ - at_) {
      at_ += static_cast<size_t>(count);
      return true;
    }
    if (follow_.stopped()) return false;
    const int64_t target = position() + static_cast<int64_t>(count);
    if (fseeko(file_, target, SEEK_SET) != 0) return false;
    blockStart_ = target;
    at_ = end_ = 0;
    return true;
  }
  // The file position of the next byte.
  int64_t position() const { return blockStart_ + static_cast<int64_t>(at_); }
  int error() const { return error_; }

 private:
  bool refill() {
    if (follow_.stopped()) return false;
    blockStart_ += static_cast<int64_t>(end_);
    at_ = end_ = 0;
    errno = 0;
    const size_t got = std::fread(block_, 1, kWalkBlock, file_);
    if (got == 0) {
      if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
      return false;
    }
    end_ = got;
    follow_.tell(fileSize_ > 0 ? static_cast<double>(position() + static_cast<int64_t>(got)) /
                                     static_cast<double>(fileSize_)
                               : 1.0);
    return true;
  }

  FILE* file_;
  int64_t fileSize_;
  unsigned char* block_;
  Follow& follow_;
  int64_t blockStart_ = 0;  // the file position of block_[0]
  size_t at_ = 0, end_ = 0;
  int error_ = 0;
};

enum class Chunk { kRead, kTruncated, kInvalidGuid };

// Reads the fields of a "fmt " chunk of size bytes (at least 16). The
// extension is read only when the chunk holds it.
Chunk read_fmt(ChunkCursor& c, uint32_t size, WavHeader* h) {
  if (!c.takeU16(&h->format_tag) || !c.takeU16(&h->channels) || !c.takeU32(&h->sample_rate) ||
      !c.takeU32(&h->byte_rate) || !c.takeU16(&h->block_align) || !c.takeU16(&h->bits))
    return Chunk::kTruncated;
  h->fmt_size = size;
  h->cb_size = h->valid_bits = 0;
  h->channel_mask = 0;
  std::memset(h->subformat, 0, sizeof h->subformat);
  if (size < kFloatFmtSize) return Chunk::kRead;
  if (!c.takeU16(&h->cb_size)) return Chunk::kTruncated;
  // Other formats (ADPCM, for one) keep their own data in the extension.
  if (h->format_tag != kTagExtensible || h->cb_size < kExtensionSize || size < kExtensibleFmtSize)
    return Chunk::kRead;
  if (!c.takeU16(&h->valid_bits) || !c.takeU32(&h->channel_mask) ||
      !c.take(h->subformat, sizeof h->subformat))
    return Chunk::kTruncated;
  if (std::memcmp(h->subformat + 4, kGuidTail, sizeof kGuidTail) != 0) {
    std::fprintf(stderr, "%s: Invalid GUID in WAVE extensible format chunk (%#x-%#x-%#x)\n", program(),
                 little_endian(h->subformat + 4, 4), little_endian(h->subformat + 8, 4),
                 little_endian(h->subformat + 12, 4));
    return Chunk::kInvalidGuid;
  }
  return Chunk::kRead;
}

// The end of an open for reading: what became of it, for the caller.
class Opening {
 public:
  Opening(WavReadResult* result, int* error) : result_(result), error_(error) {
    if (result_) *result_ = WAV_READ_OK;
    if (error_) *error_ = 0;
  }
  WavFile* refuse(WavFile* wav, WavReadResult result, int error = 0) {
    if (result_) *result_ = result;
    if (error_) *error_ = error;
    return wav ? discard(wav) : nullptr;
  }
  WavFile* refuseDamaged(WavFile* wav, const char* path) {
    char words[64];
    wav_read_refusal_text(WAV_READ_NOT_WAVE, 0, 0, words, sizeof words);
    std::fprintf(stderr, "%s %s.\n", path, words);
    return refuse(wav, WAV_READ_NOT_WAVE);
  }
  // A walk that ended early: stopped, or a read that failed.
  WavFile* refuseEnded(WavFile* wav, Follow& follow, const ChunkCursor& cursor, const char* path) {
    if (follow.stopped()) return refuse(wav, WAV_READ_STOPPED);
    if (cursor.error() != 0) return refuse(wav, WAV_READ_UNREADABLE, cursor.error());
    return refuseDamaged(wav, path);
  }

 private:
  WavReadResult* result_;
  int* error_;
};

// Opens the regular file at path into the handle's stream.
WavReadResult open_file(WavFile* wav, const char* path, int* error) {
  const int fd = base_regular_file_open(path);
  if (fd == BASE_NOT_REGULAR_FILE) return WAV_READ_NOT_REGULAR;
  if (fd < 0) {
    *error = errno;
    return errno == ENOENT || errno == ENOTDIR ? WAV_READ_ABSENT : WAV_READ_UNREADABLE;
  }
  wav->file = fdopen(fd, "rb");
  if (wav->file) return WAV_READ_OK;
  *error = errno;
  close(fd);
  return WAV_READ_UNREADABLE;
}

}  // namespace

WavFile* open_for_reading(const char* path, WavFormat* format, const WavReadHooks* hooks,
                          WavReadResult* result, int* error) {
  Opening opening(result, error);
  WavFile* wav = new_handle(0);
  const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kWalkBlock]);
  if (!wav || !block) return opening.refuse(wav, WAV_READ_NO_MEMORY);
  int openError = 0;
  if (const WavReadResult opened = open_file(wav, path, &openError); opened != WAV_READ_OK)
    return opening.refuse(wav, opened, openError);
  FILE* f = wav->file;
  struct stat info {};
  if (fstat(fileno(f), &info) != 0) return opening.refuse(wav, WAV_READ_UNREADABLE, errno);
  const int64_t end = info.st_size;

  Follow follow(hooks);
  ChunkCursor cursor(f, end, block.get(), follow);
  WavHeader* h = &wav->header;
  if (!cursor.take(h->riff_id, 4) || !cursor.takeU32(&h->riff_size) || !cursor.take(h->wave_id, 4))
    return opening.refuseEnded(wav, follow, cursor, path);
  if (std::memcmp(h->riff_id, "RIFF", 4) != 0 || std::memcmp(h->wave_id, "WAVE", 4) != 0)
    return opening.refuse(wav, WAV_READ_NOT_WAVE);

  // The walk ends at the first "fmt " and "data" chunks: what follows them
  // (other chunks, or zeros to the end of a file) is not read.
  bool have_fmt = false, have_data = false;
  char id[4];
  uint32_t size;
  while (!(have_fmt && have_data) && cursor.take(id, 4) && cursor.takeU32(&size)) {
    const int64_t start = cursor.position();
    if (std::memcmp(id, "fmt ", 4) == 0 && size >= kPlainFmtSize) {
      std::memcpy(h->fmt_id, id, 4);
      const Chunk chunk = read_fmt(cursor, size, h);
      if (chunk == Chunk::kTruncated) return opening.refuseEnded(wav, follow, cursor, path);
      if (chunk == Chunk::kInvalidGuid) return opening.refuse(wav, WAV_READ_NOT_WAVE);
      have_fmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      wav->data_size = size;
      wav->data_offset = start;
      have_data = true;
    }
    // Past the chunk's remaining bytes and its pad byte (the format's
    // fields lie within the chunk).
    const auto taken = static_cast<uint64_t>(cursor.position() - start);
    if (!cursor.skip(uint64_t{size} + (size & 1) - taken)) break;
  }
  if (follow.stopped()) return opening.refuse(wav, WAV_READ_STOPPED);
  if (cursor.error() != 0) return opening.refuse(wav, WAV_READ_UNREADABLE, cursor.error());

  // A header that cannot describe its samples.
  if (!have_fmt || !have_data || h->channels == 0 || h->block_align == 0 || end < wav->data_offset)
    return opening.refuseDamaged(wav, path);
  // Data that runs past the end of the file (a writer that streamed, or
  // stopped before it wrote the sizes) counts only the bytes really there.
  wav->data_size = static_cast<uint32_t>(std::min<int64_t>(wav->data_size, end - wav->data_offset));
  WavFormat decoded;
  if (wav_decode_format(h, wav->data_size, &decoded) != 0) return opening.refuse(wav, WAV_READ_NOT_WAVE);
  if (h->block_align != h->channels * bytes_per_sample(decoded.code)) return opening.refuseDamaged(wav, path);
  if (fseeko(f, wav->data_offset, SEEK_SET) != 0) return opening.refuse(wav, WAV_READ_UNREADABLE, errno);
  *format = decoded;
  return wav;
}

}  // namespace wav_internal

namespace {

using namespace wav_internal;

base_file_read_result file_result_of(WavReadResult result) {
  switch (result) {
    case WAV_READ_ABSENT:
      return BASE_FILE_READ_ABSENT;
    case WAV_READ_UNREADABLE:
      return BASE_FILE_READ_UNREADABLE;
    case WAV_READ_NOT_REGULAR:
      return BASE_FILE_READ_NOT_REGULAR;
    case WAV_READ_NO_MEMORY:
      return BASE_FILE_READ_NO_MEMORY;
    default:
      return BASE_FILE_READ_OK;
  }
}

float decode_sample(const uint8_t* b, int32_t code) {
  switch (code) {
    case WAV_PCM_8:
      return (float(b[0]) - 128.0f) / 128.0f;
    case WAV_PCM_16:
      return float(int16_t(little_endian(b, 2))) / 32768.0f;
    case WAV_PCM_24:
      return float(int32_t(little_endian(b, 3) << 8) >> 8) / 8388608.0f;
    default:
      return float(int32_t(little_endian(b, 4))) / 2147483648.0f;
  }
}

// Reads and converts count values from the current position; returns the
// values read, fewer at the end of the file or on an error.
int64_t read_values(WavFile* wav, int32_t code, float* out, int64_t count) {
  if (code == WAV_FLOAT_32)
    return static_cast<int64_t>(std::fread(out, sizeof(float), static_cast<size_t>(count), wav->file));
  const int bytes = bytes_per_sample(code);
  int64_t done = 0;
  while (done < count) {
    const size_t wanted = static_cast<size_t>(std::min(count - done, wav->buffer_size / bytes));
    const size_t got = std::fread(wav->buffer, static_cast<size_t>(bytes), wanted, wav->file);
    for (size_t i = 0; i < got; ++i) out[done + int64_t(i)] = decode_sample(wav->buffer + i * bytes, code);
    done += int64_t(got);
    if (got < wanted) break;
  }
  return done;
}

}  // namespace

extern "C" {

WavFile* wav_open_read(const char* path, WavFormat* format, const WavReadHooks* hooks, WavReadResult* result,
                       int* error) {
  if (!path || !format) {
    if (result) *result = WAV_READ_UNREADABLE;
    if (error) *error = EINVAL;
    return nullptr;
  }
  return open_for_reading(path, format, hooks, result, error);
}

int64_t wav_read_frames(WavFile* wav, float* out, int64_t frames, const WavReadHooks* hooks, int* error) {
  if (error) *error = 0;
  WavFormat format;
  if (!wav || wav->mode != 0 || !out || frames <= 0 ||
      wav_decode_format(&wav->header, wav->data_size, &format))
    return 0;
  const int64_t position = ftello(wav->file);
  const int64_t end = wav->data_offset + int64_t(wav->data_size);
  if (position < wav->data_offset || position >= end) return 0;
  const int64_t channels = format.channels;
  const int64_t values = std::min(frames, (end - position) / wav->header.block_align) * channels;
  const int64_t pieceValues =
      std::max<int64_t>(1, kPieceBytes / wav->header.block_align) * channels;  // whole frames
  Follow follow(hooks);
  int64_t done = 0;
  while (done < values && !follow.stopped()) {
    const int64_t wanted = std::min(pieceValues, values - done);
    errno = 0;
    const int64_t got = read_values(wav, format.code, out + done, wanted);
    done += got;
    follow.tell(static_cast<double>(done) / static_cast<double>(values));
    if (got < wanted) {
      if (error && std::ferror(wav->file)) *error = errno != 0 ? errno : EIO;
      break;
    }
  }
  return done / channels;
}

void wav_read_float(WavFile* wav, float* out, int64_t frames) {
  wav_read_frames(wav, out, frames, nullptr, nullptr);
}

int64_t wav_frames_within(const WavFormat* format, size_t max_bytes) {
  if (!format || format->channels < 1 || format->frames < 1) return 0;
  const size_t frameBytes = static_cast<size_t>(format->channels) * sizeof(float);
  const size_t fit = max_bytes / frameBytes;
  return static_cast<uint64_t>(format->frames) <= fit ? format->frames : static_cast<int64_t>(fit);
}

void wav_read_refusal_text(WavReadResult result, int error, size_t max_bytes, char* text, size_t size) {
  if (!text || size == 0) return;
  char bound[32];
  switch (result) {
    case WAV_READ_NOT_WAVE:
      std::snprintf(text, size, "is an unsupported or damaged WAVE file");
      return;
    case WAV_READ_TOO_LARGE:
      base_byte_count_text(max_bytes, bound, sizeof bound);
      std::snprintf(text, size, "is too large (over %s once read)", bound);
      return;
    case WAV_READ_OK:
    case WAV_READ_STOPPED:
      text[0] = '\0';
      return;
    default:
      // What befell the file itself, in the words of every reader's.
      base_file_refusal_text(file_result_of(result), error, max_bytes, text, size);
  }
}

}  // extern "C"
