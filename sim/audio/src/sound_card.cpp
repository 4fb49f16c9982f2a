/*
 * Simulates a PortAudio sound card behind the playrec backend table, with streams timed by the
 * project clock instead of hardware. Calls reach Impl through install: open validates and
 * registers a stream, start fixes its place on the room's time line and launches its engine
 * thread, and close unregisters it and joins that thread. For each block the engine waits for the
 * block's end, gets input from the room, a script or silence, runs the callback, and passes the
 * output to the room and a capture. One mutex guards the stream registry, captures and pending
 * faults, and must not be held while joining an engine.
 */
#include "sim/sound_card.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "base/clock.h"
#include "playrec_backend.h"
#include "sim/room.h"

namespace sim {
namespace {

// Room frames per second when no Room is set, so stream timing works the same way without one.
constexpr double kDefaultTimeBase = 48000.0;
constexpr unsigned long kUnspecifiedFrames = 512;
constexpr int kMinLatencyFrames = 32;
// About 12.7 days of clock time.
constexpr uint64_t kForeverUs = uint64_t{1} << 40;  // a stalled engine waits this long for its close

// Exact comparison is fine here, since these whole numbers have exact double representations.
bool supportedRate(double rate) { return rate == 44100.0 || rate == 48000.0 || rate == 96000.0; }

std::vector<SimDevice> defaultDevices() {
  return {
      {"Sim Duplex 8x8", 8, 8},
      {"Sim Mic Box", 4, 0},
      {"Sim Speaker Box", 0, 16},
      {"Sim Headphones", 0, 2},
      {"Sim Studio Interface With A Long Name 40", 2, 2},
  };
}

// The device records handed out between initialisation and termination.
struct DeviceSnapshot {
  // Each PaDeviceInfo::name points into these strings, so they must neither change nor move while
  // the records are in use.
  std::vector<std::string> names;
  std::vector<PaDeviceInfo> infos;
  // With table entry 1 unplugged at initialisation this holds 0, 2, 3, 4, so PortAudio index 1
  // means table entry 2.
  std::vector<int> tableIndex;  // PortAudio index -> device table index
  PaHostApiInfo hostApi{};
};

}  // namespace

// ==== Streams and their engines ====

struct Stream {
  SoundCard::Impl& card;
  int inputDevice = paNoDevice;
  int outputDevice = paNoDevice;
  int inputChannels = 0;
  int outputChannels = 0;
  double rate = 0.0;
  unsigned long frames = 0;
  PaStreamCallback* callback = nullptr;
  void* userData = nullptr;

  // Filled at start: sample i of this stream is at room frame start + i * ratio.
  double timeBase = kDefaultTimeBase;
  double start = 0.0;
  double ratio = 1.0;
  int64_t stallAfter = -1;
  bool dropInput = false;
  // Zero means no output is registered with a room, which is what stop tests.
  int roomOutput = 0;
  // Shared with Impl::captures, so the recording outlives the stream.
  std::shared_ptr<OutputCapture> capture;

  uint64_t openingOrder = 0;
  std::atomic<uint64_t> framesRun{0};
  std::thread engine;
  // Set by stop and polled by the engine's waits on its own thread, hence atomic.
  std::atomic<bool> stopping{false};

  explicit Stream(SoundCard::Impl& c) : card(c) {}
  void run(std::promise<void>& joined);
  // Waits on the project clock until the room frame or a close; true on a close.
  bool waitUntilFrame(double roomFrame);
  // Waits this long or until a close; true on a close.
  bool waitUs(uint64_t duration_us) {
    return base_clock_wait_us(
        duration_us, [](void* self) { return static_cast<Stream*>(self)->stopping.load(); }, this);
  }
};

// Holds the state behind the backend calls and the engines. Table, snapshot, room, script and
// settings are read without the mutex, so change them only while no engine or other thread uses
// them.
struct SoundCard::Impl {
  SoundCard::Settings settings;
  std::vector<SimDevice> table = defaultDevices();
  // Runs parallel to table and is sized from it, so it has to be declared after it.
  std::vector<bool> unplugged = std::vector<bool>(table.size(), false);
  int defaultInput = 0;
  int defaultOutput = 0;
  std::unique_ptr<DeviceSnapshot> snapshot;  // null while not initialised

  Room* room = nullptr;
  SoundCard::InputScript script;
  // Indexed by SoundCardCall: the error to return and how many more calls return it. Also guarded
  // by the mutex.
  std::array<std::pair<PaError, int>, 4> faults{};
  std::atomic<int64_t> stallAfter{-1};
  std::atomic<bool> dropInput{false};
  std::mt19937 skew;

  mutable std::mutex mutex;  // the stream registry and the captures
  std::map<PaStream*, std::unique_ptr<Stream>> streams;
  uint64_t streamsOpened = 0;
  std::vector<std::shared_ptr<OutputCapture>> captures;
  bool installed = false;

  explicit Impl(const SoundCard::Settings& s) : settings(s), skew(s.skew_seed) {
    settings.input_latency_frames = std::max(settings.input_latency_frames, kMinLatencyFrames);
    settings.output_latency_frames = std::max(settings.output_latency_frames, kMinLatencyFrames);
  }

  // A pending fault of a call, used up by this call.
  PaError fault(SoundCardCall call) {
    std::lock_guard<std::mutex> lock(mutex);
    // With {error, 2} the next two calls of this kind fail and the third goes through. Callers
    // check this first, so an injected failure leaves their state untouched.
    auto& [error, times] = faults[static_cast<size_t>(call)];
    if (times <= 0) return paNoError;
    --times;
    return error;
  }

  double timeBase() const { return room ? room->settings().sample_rate : kDefaultTimeBase; }

  // Translates a PortAudio index to its table entry; null when not initialised or out of range.
  const SimDevice* device(int index) const {
    if (!snapshot || index < 0 || index >= static_cast<int>(snapshot->tableIndex.size())) return nullptr;
    return &table[static_cast<size_t>(snapshot->tableIndex[static_cast<size_t>(index)])];
  }
  // A device unplugged after initialisation keeps its index and record but fails this check, so
  // new streams on it are refused.
  bool present(int index) const {
    return device(index) && !unplugged[static_cast<size_t>(snapshot->tableIndex[static_cast<size_t>(index)])];
  }

  // ---- the backend calls ----

  PaError initialize() {
    if (PaError error = fault(SoundCardCall::Initialize)) return error;
    // A repeated call keeps the records already handed out. Calls are not counted, so a single
    // terminate ends them.
    if (snapshot) return paNoError;
    auto s = std::make_unique<DeviceSnapshot>();
    for (size_t i = 0; i < table.size(); ++i)
      if (!unplugged[i]) s->tableIndex.push_back(static_cast<int>(i));
    // The names are completed before c_str() is taken below; a vector still growing could move its
    // strings and leave the pointers dangling.
    for (int t : s->tableIndex) s->names.push_back(table[static_cast<size_t>(t)].name);
    for (size_t i = 0; i < s->tableIndex.size(); ++i) {
      const SimDevice& d = table[static_cast<size_t>(s->tableIndex[i])];
      PaDeviceInfo info{};
      info.structVersion = 2;
      info.name = s->names[i].c_str();
      info.hostApi = 0;
      info.maxInputChannels = d.max_inputs;
      info.maxOutputChannels = d.max_outputs;
      info.defaultLowInputLatency = d.low_input_latency_s;
      info.defaultLowOutputLatency = d.low_output_latency_s;
      info.defaultHighInputLatency = 4 * d.low_input_latency_s;
      info.defaultHighOutputLatency = 4 * d.low_output_latency_s;
      info.defaultSampleRate = 48000.0;
      s->infos.push_back(info);
    }
    snapshot = std::move(s);
    // Filled only once snapshot is set, because indexOf reads it and would otherwise answer
    // paNoDevice.
    snapshot->hostApi = {1,
                         paALSA,
                         "Simulated",
                         static_cast<int>(snapshot->infos.size()),
                         indexOf(defaultInput),
                         indexOf(defaultOutput)};
    return paNoError;
  }

  PaError terminate() {
    if (!snapshot) return paNotInitialized;
    // Goes straight to stop for each stream, so a pending CloseStream fault neither blocks this
    // nor is used up.
    closeAll();
    snapshot.reset();  // records handed out before are gone, as with PortAudio
    return paNoError;
  }

  // The PortAudio index of a table entry, paNoDevice when it is not listed.
  PaDeviceIndex indexOf(int tableIndex) const {
    if (!snapshot) return paNoDevice;
    const auto& t = snapshot->tableIndex;
    const auto it = std::find(t.begin(), t.end(), tableIndex);
    return it == t.end() ? paNoDevice : static_cast<PaDeviceIndex>(it - t.begin());
  }

  PaError checkParameters(const PaStreamParameters* p, bool input) const {
    // A null side is simply not in use; open has already refused the case where both are null.
    if (!p) return paNoError;
    if (!present(p->device)) return paInvalidDevice;
    const SimDevice& d = *device(p->device);
    if (p->channelCount <= 0 || p->channelCount > (input ? d.max_inputs : d.max_outputs))
      return paInvalidChannelCount;
    if (p->sampleFormat != paFloat32) return paSampleFormatNotSupported;
    if (p->hostApiSpecificStreamInfo) return paIncompatibleHostApiSpecificStreamInfo;
    return paNoError;
  }

  PaError open(PaStream** result, const PaStreamParameters* input, const PaStreamParameters* output,
               double rate, unsigned long frames, PaStreamCallback* callback, void* userData) {
    if (PaError error = fault(SoundCardCall::OpenStream)) return error;
    if (!snapshot) return paNotInitialized;
    if (!input && !output) return paInvalidDevice;
    if (PaError error = checkParameters(input, true)) return error;
    if (PaError error = checkParameters(output, false)) return error;
    if (!supportedRate(rate)) return paInvalidSampleRate;
    if (!callback) return paNullCallback;  // no blocking streams

    auto stream = std::make_unique<Stream>(*this);
    if (input) {
      stream->inputDevice = input->device;
      stream->inputChannels = input->channelCount;
    }
    if (output) {
      stream->outputDevice = output->device;
      stream->outputChannels = output->channelCount;
    }
    stream->rate = rate;
    stream->frames = frames == paFramesPerBufferUnspecified ? kUnspecifiedFrames : frames;
    stream->callback = callback;
    stream->userData = userData;
    *result = stream.get();
    std::lock_guard<std::mutex> lock(mutex);
    stream->openingOrder = streamsOpened++;
    // The map owns the stream, and its address is the caller's handle. Later calls look the handle
    // up here before touching it.
    streams.emplace(*result, std::move(stream));
    return paNoError;
  }

  // The lock is released on return, so the pointer holds only until the stream is closed.
  Stream* find(PaStream* handle) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = streams.find(handle);
    return it == streams.end() ? nullptr : it->second.get();
  }

  PaError start(PaStream* handle) {
    if (PaError error = fault(SoundCardCall::StartStream)) return error;
    Stream* s = find(handle);
    if (!s) return paBadStreamPtr;
    // The thread stays joinable after its last callback, so a stream can be started only once.
    if (s->engine.joinable()) return paStreamIsNotStopped;

    // The stream runs on its output device's clock, or its input device's.
    const SimDevice& clockDevice = *device(s->outputChannels > 0 ? s->outputDevice : s->inputDevice);
    s->timeBase = timeBase();
    // Room frames per stream sample: a 44100 Hz stream in a 48000 Hz room gives about 1.0884. A
    // clock running 100 ppm fast shrinks this by about 0.01 %.
    s->ratio = s->timeBase / (s->rate * (1.0 + clockDevice.clock_ppm * 1e-6));
    // Two blocks of 512 allow a random start offset of 0 to 1024 stream frames; a negative setting
    // counts as none.
    const int64_t maxSkew = int64_t{settings.max_start_skew_blocks} * static_cast<int64_t>(s->frames);
    const int64_t skewFrames = std::uniform_int_distribution<int64_t>(0, std::max<int64_t>(maxSkew, 0))(skew);
    // Rounded up so the stream cannot start before now: 1500010 us at 48000 Hz is frame 72000.48,
    // which becomes 72001.
    s->start = std::ceil(static_cast<double>(base_clock_now_us()) * s->timeBase / 1e6) +
               static_cast<double>(skewFrames) * s->ratio;
    // Copied here, so later changes affect only streams started afterwards.
    s->stallAfter = stallAfter.load();
    s->dropInput = dropInput.load();
    // With 512-frame blocks and a latency of 128, output sample 0 sounds 640 stream frames after
    // start: 512 until block 0's callback, then the latency.
    if (s->outputChannels > 0) {
      // Played one block after its callback, plus the output latency.
      const double origin =
          s->start + static_cast<double>(s->frames + settings.output_latency_frames) * s->ratio;
      // Must exist before the engine starts, because run dereferences it without a check.
      s->capture = std::make_shared<OutputCapture>(
          OutputCapture{s->outputDevice, s->outputChannels, s->rate, origin, {}});
      {
        std::lock_guard<std::mutex> lock(mutex);
        captures.push_back(s->capture);
      }
      if (room) s->roomOutput = room->addOutput(s->outputDevice, s->outputChannels, origin, s->ratio);
    }
    std::promise<void> joined;
    std::future<void> hasJoined = joined.get_future();
    // Capturing the bare pointer works because stop joins this thread before the stream is
    // destroyed.
    s->engine = std::thread([s, joined = std::move(joined)]() mutable { s->run(joined); });
    hasJoined.wait();  // time must not move on before the engine takes part
    return paNoError;
  }

  void stop(Stream& s) {
    if (s.engine.joinable()) {
      // The flag must be set before the notify, or a woken engine could find it still clear and go
      // back to waiting.
      s.stopping = true;
      base_clock_notify();
      s.engine.join();
      // Runs after the join, so no capture can follow the end of the recording. A stream that was
      // never started skips it.
      if (room && s.inputChannels > 0) room->endRecording(s.inputDevice);
    }
    // The engine may play into this output until it is joined, so it is removed last.
    if (room && s.roomOutput) room->removeOutput(s.roomOutput);
  }

  PaError close(PaStream* handle) {
    if (PaError error = fault(SoundCardCall::CloseStream)) return error;
    std::unique_ptr<Stream> s;
    {
      std::lock_guard<std::mutex> lock(mutex);
      const auto it = streams.find(handle);
      if (it == streams.end()) return paBadStreamPtr;
      // Taking ownership under the lock means a second close of the same handle finds nothing and
      // gets paBadStreamPtr.
      s = std::move(it->second);
      streams.erase(it);
    }
    stop(*s);  // outside the lock: the engine takes it to capture
    return paNoError;
  }

  void closeAll() {
    std::map<PaStream*, std::unique_ptr<Stream>> open;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Emptying the registry in one step lets the engines be joined without the lock, which they
      // need in keep.
      open.swap(streams);
    }
    for (auto& entry : open) stop(*entry.second);
  }

  void keep(OutputCapture& capture, const float* block, unsigned long frames) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto limit =
        static_cast<size_t>(settings.capture_limit_frames) * static_cast<size_t>(capture.channels);
    // Counts samples, not frames. With a limit of 1000 stereo frames (2000 samples) and 1024 held,
    // a 1024-sample block adds 976. The inner min stops the unsigned subtraction from wrapping.
    const size_t n = std::min(limit - std::min(limit, capture.samples.size()),
                              static_cast<size_t>(frames) * static_cast<size_t>(capture.channels));
    capture.samples.insert(capture.samples.end(), block, block + n);
  }

  void fillInput(const Stream& s, int64_t firstFrame, float* block) {
    const int frames = static_cast<int>(s.frames);
    if (room) {
      // Input latency moves the origin back, so the stream receives sound that was in the room
      // that much earlier.
      const double origin = s.start - static_cast<double>(settings.input_latency_frames) * s.ratio;
      room->capture(s.inputDevice, s.inputChannels, origin, s.ratio, firstFrame, frames, block);
    } else if (script) {
      script(s.inputDevice, firstFrame, frames, s.inputChannels, block);
    } else {
      std::fill(block, block + frames * s.inputChannels, 0.0f);
    }
  }
};

bool Stream::waitUntilFrame(double roomFrame) {
  // Rounded up so the wait never ends before the frame: frame 1 at 48000 Hz is 20.83 us, which
  // becomes 21.
  const auto deadline = static_cast<uint64_t>(std::ceil(roomFrame * 1e6 / timeBase));
  const uint64_t now = base_clock_now_us();
  // A deadline already passed gives a zero wait instead of a wrapped, enormous one.
  return waitUs(deadline > now ? deadline - now : 0);
}

// Block k is handed over when its last input frame has been captured: at
// room frame start + (k + 1) * frames * ratio.
void Stream::run(std::promise<void>& joined) {
  // Constructed before the promise is set, so the engine already takes part in the clock when
  // start returns.
  base::ClockParticipant participant;
  joined.set_value();
  std::vector<float> input(frames * static_cast<size_t>(inputChannels));
  std::vector<float> output(frames * static_cast<size_t>(outputChannels));
  for (int64_t k = 0;; ++k) {
    // Computed from k instead of summed up, so rounding errors do not build up over a long run.
    const double end = start + static_cast<double>((k + 1) * static_cast<int64_t>(frames)) * ratio;
    // A close returns at once, while the breaks below lead to the long wait that keeps the engine
    // a clock participant until the close.
    if (waitUntilFrame(end)) return;
    // A value of 3 runs blocks 0 to 2 and then stalls; 0 stalls before the first callback.
    if (stallAfter >= 0 && k >= stallAfter) break;

    if (inputChannels > 0) card.fillInput(*this, k * static_cast<int64_t>(frames), input.data());
    // Cleared per block, so a callback that writes nothing plays silence and not the previous
    // block.
    std::fill(output.begin(), output.end(), 0.0f);
    const double now = static_cast<double>(base_clock_now_us()) / 1e6;
    const PaStreamCallbackTimeInfo time{now, now, now};
    // Dropped input reaches the callback as a null pointer, although the block was still captured
    // above.
    const int result = callback(inputChannels > 0 && !dropInput ? input.data() : nullptr,
                                outputChannels > 0 ? output.data() : nullptr, frames, &time, 0, userData);
    if (outputChannels > 0) {
      // This comes before the result is checked, so the block of a callback that ends the stream
      // is still played, kept and counted.
      if (card.room) card.room->play(roomOutput, output.data(), static_cast<int>(frames));
      card.keep(*capture, output.data(), frames);
    }
    framesRun += frames;
    base_clock_notify();  // pollers waiting on the stream's progress look again
    if (result != paContinue) break;
  }
  // Stalled or finished: no more callbacks until the close.
  waitUs(kForeverUs);
}

// ==== The card ====

SoundCard::SoundCard() : SoundCard(Settings{}) {}

SoundCard::SoundCard(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}

SoundCard::~SoundCard() {
  // Engines hold references into Impl, so they must be joined before impl_ is destroyed. The
  // backend is then removed because its self pointer would dangle.
  impl_->closeAll();
  if (impl_->installed) playrec_backend_install(nullptr);
}

void SoundCard::install() {
  playrec_backend b{};
  b.initialize = [](void* self) { return static_cast<Impl*>(self)->initialize(); };
  b.terminate = [](void* self) { return static_cast<Impl*>(self)->terminate(); };
  b.get_device_count = [](void* self) -> PaDeviceIndex {
    const auto& snapshot = static_cast<Impl*>(self)->snapshot;
    // When not initialised, PortAudio's negative error code takes the place of the count.
    return snapshot ? static_cast<PaDeviceIndex>(snapshot->infos.size()) : paNotInitialized;
  };
  b.get_default_input_device = [](void* self) {
    auto* card = static_cast<Impl*>(self);
    return card->indexOf(card->defaultInput);
  };
  b.get_default_output_device = [](void* self) {
    auto* card = static_cast<Impl*>(self);
    return card->indexOf(card->defaultOutput);
  };
  b.get_device_info = [](void* self, PaDeviceIndex device) -> const PaDeviceInfo* {
    const auto& snapshot = static_cast<Impl*>(self)->snapshot;
    if (!snapshot || device < 0 || device >= static_cast<PaDeviceIndex>(snapshot->infos.size()))
      return nullptr;
    // Points into the snapshot, so it stays valid until terminate.
    return &snapshot->infos[static_cast<size_t>(device)];
  };
  b.get_host_api_info = [](void* self, PaHostApiIndex api) -> const PaHostApiInfo* {
    const auto& snapshot = static_cast<Impl*>(self)->snapshot;
    return snapshot && api == 0 ? &snapshot->hostApi : nullptr;
  };
  // Stream flags are accepted but ignored.
  b.open_stream = [](void* self, PaStream** stream, const PaStreamParameters* input,
                     const PaStreamParameters* output, double rate, unsigned long frames, PaStreamFlags,
                     PaStreamCallback* callback, void* user) {
    return static_cast<Impl*>(self)->open(stream, input, output, rate, frames, callback, user);
  };
  b.start_stream = [](void* self, PaStream* stream) { return static_cast<Impl*>(self)->start(stream); };
  b.close_stream = [](void* self, PaStream* stream) { return static_cast<Impl*>(self)->close(stream); };
  b.self = impl_.get();
  playrec_backend_install(&b);
  impl_->installed = true;
}

// Defaults are table indexes. Call this while not initialised: an existing snapshot is not
// rebuilt, and its indexes would refer to the new table.
void SoundCard::setDevices(const std::vector<SimDevice>& devices, int default_input, int default_output) {
  impl_->table = devices;
  impl_->unplugged.assign(devices.size(), false);
  impl_->defaultInput = default_input;
  impl_->defaultOutput = default_output;
}

// Takes a table index, and reaches a stream only at its start, where the ratio is worked out.
void SoundCard::setClockPpm(int device, double ppm) {
  if (device >= 0 && device < static_cast<int>(impl_->table.size()))
    impl_->table[static_cast<size_t>(device)].clock_ppm = ppm;
}

// Takes a PortAudio index while initialised and otherwise a table index; an index outside the
// snapshot is also tried as a table index. Streams already running carry on.
void SoundCard::unplug(int device) {
  const int t =
      impl_->snapshot && device >= 0 && device < static_cast<int>(impl_->snapshot->tableIndex.size())
          ? impl_->snapshot->tableIndex[static_cast<size_t>(device)]
          : device;
  if (t >= 0 && t < static_cast<int>(impl_->unplugged.size()))
    impl_->unplugged[static_cast<size_t>(t)] = true;
}

// The room is not owned and must outlive the streams using it. Set it before starting them, since
// start takes its time base and registers outputs with it.
void SoundCard::setRoom(Room* room) { impl_->room = room; }
void SoundCard::setInputScript(InputScript script) { impl_->script = std::move(script); }

// Replaces a fault still pending for the same call; a count of 0 clears it.
void SoundCard::failNext(SoundCardCall call, PaError error, int times) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults[static_cast<size_t>(call)] = {error, times};
}

void SoundCard::stallAfterBlocks(int64_t blocks) { impl_->stallAfter = blocks; }
void SoundCard::dropInputBuffers(bool drop) { impl_->dropInput = drop; }

std::vector<uint64_t> SoundCard::frameCounters() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<const Stream*> open;
  for (const auto& entry : impl_->streams) open.push_back(entry.second.get());
  // The map is ordered by address, which says nothing about age, so the counters are put in
  // opening order. Closed streams are absent, and unstarted ones report 0.
  std::sort(open.begin(), open.end(),
            [](const Stream* a, const Stream* b) { return a->openingOrder < b->openingOrder; });
  std::vector<uint64_t> frames;
  for (const Stream* s : open) frames.push_back(s->framesRun.load());
  return frames;
}

// Returns deep copies in start order, made under the lock because engines may still be appending.
// Captures of closed streams are included.
std::vector<OutputCapture> SoundCard::captures() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<OutputCapture> result;
  for (const auto& c : impl_->captures) result.push_back(*c);
  return result;
}

}  // namespace sim
