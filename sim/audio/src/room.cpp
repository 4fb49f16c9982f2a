#include "sim/room.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <random>

#include "fractional_delay.h"
#include "kv_rirconv.h"

namespace sim {
namespace {

constexpr int64_t kNotStarted = std::numeric_limits<int64_t>::min();
constexpr int64_t kOutputHistoryFrames = int64_t{1} << 16;
constexpr int64_t kMicrophoneHistoryFrames = int64_t{1} << 14;
constexpr float kMaxBoxDelayMs = 50.0f;
// Taps from here on (the tail) are convolved in blocks of this many frames in
// the frequency domain, the taps before it sample by sample. A block of
// loudspeaker signal is complete before the first microphone frame its tail
// reaches, so the split needs no look-ahead.
constexpr int32_t kTailStart = 256;

float dbToGain(float db) { return std::isinf(db) && db < 0 ? 0.0f : std::pow(10.0f, db / 20.0f); }

int64_t nextPowerOfTwo(int64_t n) {
  int64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// History of one signal on a ring, by absolute index; outside what it holds
// the signal is silent.
class History {
 public:
  History(int channels, int64_t frames) : channels_(channels), mask_(frames - 1), data_(frames * channels) {}

  float at(int64_t frame, int channel) const {
    if (frame < begin_ || frame >= end_ || frame < end_ - mask_ - 1) return 0.0f;
    return data_[static_cast<size_t>((frame & mask_) * channels_ + channel)];
  }
  float& slot(int64_t frame, int channel) {
    return data_[static_cast<size_t>((frame & mask_) * channels_ + channel)];
  }
  int64_t end() const { return end_; }
  // Marks frames up to `end` as written and the signal as starting at `begin`.
  void setRange(int64_t begin, int64_t end) {
    begin_ = begin;
    end_ = end;
  }
  void clear() { std::fill(data_.begin(), data_.end(), 0.0f); }

 private:
  int channels_;
  int64_t mask_;
  std::vector<float> data_;
  int64_t begin_ = 0;
  int64_t end_ = 0;
};

struct Tap {
  int32_t index;
  float value;
};

// One response: its taps before kTailStart, and from there on densely (every
// position's tail of one pair padded to the longest).
struct Response {
  std::vector<Tap> head;
  std::vector<float> tail;
  int32_t length = 0;  // up to the last tap that is not zero
};

// Convolves one loudspeaker's signal with the tail of its response to one
// microphone at the current position.
class TailConvolver {
 public:
  explicit TailConvolver(int32_t length) {
    if (kv_rirconv_init(&setup_, &filter_, &work_, kTailStart, length) == 0) length_ = length;
  }
  ~TailConvolver() { kv_rirconv_free(&setup_, &filter_, &work_); }
  TailConvolver(const TailConvolver&) = delete;
  TailConvolver& operator=(const TailConvolver&) = delete;

  int32_t length() const { return length_; }
  int loadedPosition() const { return loadedPosition_; }
  void load(int position, const std::vector<float>& tail) {
    kv_rirconv_set_ir(&setup_, filter_.target, work_.time, tail.data());
    loadedPosition_ = position;
  }
  // Adds the block's share of the tail to out (kTailStart samples).
  void process(const float* in, float* out) {
    kv_rirconv_process(&setup_, &filter_, &work_, in, out, 1);
    silent_ = false;
  }
  // Forgets the signal heard so far.
  void silence() {
    if (silent_) return;
    kv_rirconv_reset(setup_.fft_size, &filter_);
    silent_ = true;
  }

 private:
  RirConvSetup setup_{};
  RirConvFilter filter_{};
  RirConvWork work_{};
  int32_t length_ = 0;  // 0: no tail
  int loadedPosition_ = -1;
  bool silent_ = true;
};

struct OutputStream {
  int device;
  int channels;
  double origin;
  double ratio;
  History history;

  // The value of a channel at a room sample, silent outside what was played.
  float at(int64_t roomFrame, int channel) const {
    const double index = (static_cast<double>(roomFrame) - origin) / ratio;
    return interpolate(index, [&](int64_t i) { return history.at(i, channel); });
  }
};

}  // namespace

void addPath(std::vector<float>& taps, double delay_frames, float gain) {
  const double base = std::floor(delay_frames);
  const int64_t first = delay_frames == base ? static_cast<int64_t>(base)
                                             : static_cast<int64_t>(base) - kInterpolationHalfWidth + 1;
  const int64_t last = delay_frames == base ? first : static_cast<int64_t>(base) + kInterpolationHalfWidth;
  if (last >= static_cast<int64_t>(taps.size())) taps.resize(static_cast<size_t>(last + 1), 0.0f);
  for (int64_t k = std::max<int64_t>(first, 0); k <= last; ++k)
    taps[static_cast<size_t>(k)] +=
        gain * static_cast<float>(interpolationKernel(static_cast<double>(k) - delay_frames));
}

struct Room::Impl {
  explicit Impl(const Settings& s)
      : settings(s),
        positions(std::max(s.positions, 1)),
        mics(std::max(s.microphones, 1)),
        responses(static_cast<size_t>(positions * kBoxOutputs * mics)),
        tails(static_cast<size_t>(kBoxOutputs * mics)),
        tailBlock(static_cast<size_t>(kTailStart * mics), 0.0f),
        microphones(mics, kMicrophoneHistoryFrames),
        noise(s.noise_seed) {
    resizeLoudspeakers(0);
  }

  Response& response(int position, int loudspeaker, int microphone) {
    return responses[static_cast<size_t>((position * kBoxOutputs + loudspeaker) * mics + microphone)];
  }
  std::unique_ptr<TailConvolver>& tail(int loudspeaker, int microphone) {
    return tails[static_cast<size_t>(loudspeaker * mics + microphone)];
  }

  // Loudspeaker feeds are written ahead by the box's delay and read back over
  // the head of the responses and a block, so the ring spans both.
  void resizeLoudspeakers(int64_t longestResponse) {
    const int64_t maxDelay = settings.box_latency_frames +
                             static_cast<int64_t>(kMaxBoxDelayMs * settings.sample_rate / 1000.0) + 1;
    loudspeakerMask = nextPowerOfTwo(std::min<int64_t>(longestResponse, kTailStart) + maxDelay + 4096) - 1;
    loudspeakers.assign(kBoxOutputs, std::vector<float>(static_cast<size_t>(loudspeakerMask + 1), 0.0f));
    rendered = kNotStarted;  // the next render starts afresh
  }

  // Pads every position's tail of a pair to the longest and gives the pair a
  // convolver of that length.
  void prepareTail(int loudspeaker, int microphone) {
    size_t longest = 0;
    for (int d = 0; d < positions; ++d) {
      const Response& r = response(d, loudspeaker, microphone);
      longest = std::max(longest, static_cast<size_t>(std::max(r.length - kTailStart, 0)));
    }
    for (int d = 0; d < positions; ++d) response(d, loudspeaker, microphone).tail.resize(longest, 0.0f);
    auto& convolver = tail(loudspeaker, microphone);
    convolver.reset();
    if (longest > 0) convolver = std::make_unique<TailConvolver>(static_cast<int32_t>(longest));
  }

  void restartAt(int64_t frame) {
    for (auto& l : loudspeakers) std::fill(l.begin(), l.end(), 0.0f);
    clearedUpTo.assign(kBoxOutputs, frame);
    lastFed.assign(kBoxOutputs, kNotStarted);
    for (auto& convolver : tails)
      if (convolver) convolver->silence();
    std::fill(tailBlock.begin(), tailBlock.end(), 0.0f);
    tailBlockStart = frame - 2 * kTailStart;
    microphones.clear();
    microphones.setRange(frame, frame);
    renderStart = frame;
    rendered = frame;
  }

  // Adds a box output's signal to its loudspeaker at a room frame, clearing
  // ring slots on first use.
  void feed(int loudspeaker, int64_t frame, float value) {
    auto& ring = loudspeakers[static_cast<size_t>(loudspeaker)];
    int64_t& cleared = clearedUpTo[static_cast<size_t>(loudspeaker)];
    for (; cleared <= frame; ++cleared) ring[static_cast<size_t>(cleared & loudspeakerMask)] = 0.0f;
    ring[static_cast<size_t>(frame & loudspeakerMask)] += value;
    if (value != 0.0f)
      lastFed[static_cast<size_t>(loudspeaker)] = std::max(lastFed[static_cast<size_t>(loudspeaker)], frame);
  }

  float loudspeaker(int index, int64_t frame) const {
    if (frame >= clearedUpTo[static_cast<size_t>(index)]) return 0.0f;
    return loudspeakers[static_cast<size_t>(index)][static_cast<size_t>(frame & loudspeakerMask)];
  }

  float soundCardOutput(int64_t frame, int channel) const {
    float sum = 0.0f;
    for (const auto& [handle, out] : outputs)
      if (channel < out.channels && (settings.output_device < 0 || out.device == settings.output_device))
        sum += out.at(frame, channel);
    return sum;
  }

  void convolveTails(int64_t blockStart, int position);
  void render(int64_t begin, int64_t end, const Room& room);

  Settings settings;
  const int positions;  // at least one of each
  const int mics;
  std::vector<Response> responses;
  std::vector<std::unique_ptr<TailConvolver>> tails;
  // The tails' sum per microphone over one block of loudspeaker signal
  // from tailBlockStart on, heard kTailStart frames later.
  std::vector<float> tailBlock;
  int64_t tailBlockStart = 0;
  float blockInput[kTailStart] = {};
  std::map<int, OutputStream> outputs;
  int nextHandle = 1;
  History microphones;
  std::vector<std::vector<float>> loudspeakers;
  int64_t loudspeakerMask = 0;
  std::vector<int64_t> clearedUpTo;
  std::vector<int64_t> lastFed;
  int64_t renderStart = kNotStarted;
  int64_t rendered = kNotStarted;
  std::mt19937 noise;
  std::normal_distribution<float> gaussian;
  int lastMode = -1;
  std::vector<ModeChange> modeLog;
  mutable std::mutex mutex;
};

// The tails' share of the microphones over the block of loudspeaker signal
// [blockStart, blockStart + kTailStart), which is complete.
void Room::Impl::convolveTails(int64_t blockStart, int position) {
  std::fill(tailBlock.begin(), tailBlock.end(), 0.0f);
  tailBlockStart = blockStart;
  for (int o = 0; o < kBoxOutputs; ++o) {
    const int64_t fed = lastFed[static_cast<size_t>(o)];
    bool gathered = false;
    for (int m = 0; m < mics; ++m) {
      TailConvolver* convolver = tail(o, m).get();
      if (!convolver || convolver->length() == 0) continue;
      // Silent for longer than the tail: nothing to hear, nothing to keep.
      if (fed == kNotStarted || fed < blockStart - convolver->length() - kTailStart) {
        convolver->silence();
        continue;
      }
      if (!gathered) {
        for (int i = 0; i < kTailStart; ++i) blockInput[i] = loudspeaker(o, blockStart + i);
        gathered = true;
      }
      if (convolver->loadedPosition() != position) convolver->load(position, response(position, o, m).tail);
      convolver->process(blockInput, &tailBlock[static_cast<size_t>(m * kTailStart)]);
    }
  }
}

// Renders the microphone signals over room frames [begin, end), continuing
// from where the last call ended unless there is a long gap. The box's
// settings are read once per call: one audio block.
void Room::Impl::render(int64_t begin, int64_t end, const Room& room) {
  if (rendered == kNotStarted || begin - rendered > kMicrophoneHistoryFrames / 4) restartAt(begin);
  if (end <= rendered) return;

  const BoxRouting* box = room.routing_.load();
  const int position = std::clamp(room.position_.load(), 0, positions - 1);
  const float micGain = dbToGain(room.micGainDb_.load());
  const float cubic = room.cubicDistortion_.load();
  const float noiseGain = settings.noise_dbfs <= -200.0f ? 0.0f : dbToGain(settings.noise_dbfs);
  const float boxGain = dbToGain(settings.box_gain_db);

  int mode = -1;
  uint16_t leftMap = 0;
  uint16_t rightMap = 0;
  float gains[kBoxOutputs];
  int64_t delays[kBoxOutputs];
  const bool trim = box && box->trimEnabled();
  for (int o = 0; o < kBoxOutputs; ++o) {
    gains[o] = box ? boxGain : 1.0f;
    delays[o] = box ? settings.box_latency_frames : 0;
    if (!trim) continue;
    const BoxOutputTrim t = box->outputTrim(o);
    gains[o] *= dbToGain(t.gain_db) * (t.inverted ? -1.0f : 1.0f);
    const float ms = std::clamp(t.delay_ms, -kMaxBoxDelayMs, kMaxBoxDelayMs);
    delays[o] = std::max<int64_t>(0, delays[o] + std::lround(ms * settings.sample_rate / 1000.0));
  }
  if (box) {
    mode = box->measurementMode();
    leftMap = box->leftMap();
    rightMap = box->rightMap();
    if (mode != lastMode) modeLog.push_back({rendered, mode});
    lastMode = mode;
  }

  for (int64_t n = rendered; n < end; ++n) {
    // Frames n .. n + kTailStart - 1 hear the tails of the block that ends at
    // n, whose feeds are all in (feeds go ahead by the box's delays).
    if (n - kTailStart == tailBlockStart + kTailStart) convolveTails(n - kTailStart, position);

    if (box) {
      const float left = soundCardOutput(n, settings.box_left_channel);
      const float right = soundCardOutput(n, settings.box_right_channel);
      const bool measuring = mode >= 2 && mode < 2 + kBoxOutputs;
      for (int o = 0; o < kBoxOutputs; ++o) {
        float in = 0.0f;
        if (measuring) {
          if (o == mode - 2) in = left;
        } else {
          if (leftMap & (1u << o)) in += left;
          if (rightMap & (1u << o)) in += right;
        }
        feed(o, n + delays[o], in * gains[o]);
      }
    } else {
      for (int o = 0; o < kBoxOutputs; ++o) feed(o, n, soundCardOutput(n, o));
    }

    for (int m = 0; m < mics; ++m) {
      float sum = tailBlock[static_cast<size_t>(m * kTailStart + (n - kTailStart - tailBlockStart))];
      for (int o = 0; o < kBoxOutputs; ++o) {
        const std::vector<Tap>& taps = response(position, o, m).head;
        if (taps.empty() || lastFed[static_cast<size_t>(o)] == kNotStarted ||
            n - lastFed[static_cast<size_t>(o)] > taps.back().index)
          continue;
        for (const Tap& tap : taps) sum += tap.value * loudspeaker(o, n - tap.index);
      }
      if (noiseGain > 0.0f) sum += noiseGain * gaussian(noise);
      const float heard = sum * micGain;
      microphones.slot(n, m) = heard + cubic * heard * heard * heard;
    }
  }
  rendered = end;
  microphones.setRange(renderStart, rendered);
}

Room::Room(const Settings& settings)
    : advanceEachStream_(settings.advance_each_stream),
      micGainDb_(settings.microphone_gain_db),
      cubicDistortion_(settings.cubic_distortion),
      impl_(std::make_unique<Impl>(settings)) {}

Room::~Room() = default;

const Room::Settings& Room::settings() const { return impl_->settings; }

void Room::setResponse(int position, int loudspeaker, int microphone, const std::vector<float>& taps) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (position < 0 || position >= impl_->positions || loudspeaker < 0 || loudspeaker >= kBoxOutputs ||
      microphone < 0 || microphone >= impl_->mics)
    return;
  Response& r = impl_->response(position, loudspeaker, microphone);
  r = Response{};
  for (size_t k = 0; k < taps.size(); ++k)
    if (taps[k] != 0.0f) r.length = static_cast<int32_t>(k + 1);
  for (int32_t k = 0; k < std::min(r.length, kTailStart); ++k)
    if (taps[static_cast<size_t>(k)] != 0.0f) r.head.push_back({k, taps[static_cast<size_t>(k)]});
  if (r.length > kTailStart) r.tail.assign(taps.begin() + kTailStart, taps.begin() + r.length);
  impl_->prepareTail(loudspeaker, microphone);
  int64_t longest = 0;
  for (const auto& each : impl_->responses) longest = std::max<int64_t>(longest, each.length);
  impl_->resizeLoudspeakers(longest);
}

std::vector<Room::ModeChange> Room::modeLog() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->modeLog;
}

void Room::endRecording(int device) {
  const int wired = impl_->settings.input_device;
  if (advanceEachStream_.load() && (wired < 0 || device == wired))
    position_.store((position_.load() + 1) % impl_->positions);
}

int Room::addOutput(int device, int channels, double origin, double ratio) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const int handle = impl_->nextHandle++;
  impl_->outputs.emplace(
      handle, OutputStream{device, channels, origin, ratio, History(channels, kOutputHistoryFrames)});
  return handle;
}

void Room::removeOutput(int handle) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->outputs.erase(handle);
}

void Room::play(int handle, const float* block, int frames) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->outputs.find(handle);
  if (it == impl_->outputs.end()) return;
  History& h = it->second.history;
  const int channels = it->second.channels;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) h.slot(h.end() + f, c) = block[f * channels + c];
  h.setRange(0, h.end() + frames);
}

void Room::capture(int device, int channels, double origin, double ratio, int64_t first_frame, int frames,
                   float* block) {
  // Chunks well inside the microphone history, so a chunk is read before it is overwritten.
  constexpr int kChunk = static_cast<int>(kMicrophoneHistoryFrames / 4);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Settings& settings = impl_->settings;
  const bool wired = settings.input_device < 0 || device == settings.input_device;
  const int mics = impl_->mics;
  for (int done = 0; done < frames; done += kChunk) {
    const int count = std::min(kChunk, frames - done);
    const int64_t first = first_frame + done;
    const double from = origin + static_cast<double>(first) * ratio;
    const double to = origin + static_cast<double>(first + count - 1) * ratio;
    if (wired)
      impl_->render(static_cast<int64_t>(std::floor(from)) - kInterpolationHalfWidth,
                    static_cast<int64_t>(std::floor(to)) + kInterpolationHalfWidth + 1, *this);
    for (int f = done; f < done + count; ++f) {
      const double at = origin + static_cast<double>(first_frame + f) * ratio;
      for (int c = 0; c < channels; ++c) {
        const int mic = c - settings.first_input_channel;
        float v = 0.0f;
        if (wired && mic >= 0 && mic < mics)
          v = interpolate(at, [&](int64_t i) { return impl_->microphones.at(i, mic); });
        block[f * channels + c] = std::clamp(v, -1.0f, 1.0f);  // the converter clips
      }
    }
  }
}

}  // namespace sim
