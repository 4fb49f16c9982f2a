// The head tracker's serial frame parser (ht::parseFrames) on any bytes, as
// the audio callback feeds it: each read of the port appended to the
// receive buffer, then parsed. The input's first byte is the most bytes one
// read delivers (0: as many as the buffer has room for); the rest is what
// the sensor sends.
//
// After each parse the buffer keeps only the last bytes received, fewer
// than a frame; the angular-rate frames counted are no more than the frames
// the bytes can hold; a slot that changed holds the data bytes of a frame
// of its type with a good sum from the bytes parsed, and a wide slot's last
// 8 bytes are never written. An input of which at least one frame reaches
// its slot is "read".

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "ht.h"
#include "ht_internal.h"

namespace {

constexpr uint8_t kUnwritten = 0xA5;

// The slots a frame type writes, and how many of their bytes.
struct Slot {
  int type;
  const uint8_t* bytes;
};

std::vector<Slot> slotsOf(ht_state& state) {
  std::vector<Slot> slots;
  for (int type = HT_FRAME_TYPE_FIRST; type <= HT_FRAME_TYPE_LAST; ++type)
    slots.push_back({type, ht_frame_slot(&state, type)});
  return slots;
}

// A frame of this type with a good sum and these data bytes starts somewhere
// in `bytes`.
bool frameIn(const std::vector<uint8_t>& bytes, int type, const uint8_t* data) {
  for (size_t at = 0; at + HT_FRAME_BYTES <= bytes.size(); ++at) {
    const uint8_t* frame = bytes.data() + at;
    if (frame[0] != HT_FRAME_START || frame[1] != type || std::memcmp(frame + 2, data, 8) != 0) continue;
    uint8_t sum = 0;
    for (int i = 0; i < HT_FRAME_BYTES - 1; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    if (sum == frame[HT_FRAME_BYTES - 1]) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return fuzz::refused();
  const size_t readSize = data[0] == 0 ? HT_RX_BUFFER_BYTES : data[0];
  const uint8_t* stream = data + 1;
  const size_t streamSize = size - 1;

  ht_state state{};
  std::memset(&state.frames, kUnwritten, sizeof state.frames);
  const std::vector<Slot> slots = slotsOf(state);
  fuzz::check(ht_frame_slot(&state, HT_FRAME_TYPE_FIRST - 1) == nullptr &&
                  ht_frame_slot(&state, HT_FRAME_TYPE_LAST + 1) == nullptr,
              "a foreign type has no slot");
  ht_rx_count = 0;
  bool anyFrame = false;
  for (size_t delivered = 0; delivered < streamSize;) {
    const size_t count =
        std::min({readSize, streamSize - delivered, size_t{HT_RX_BUFFER_BYTES} - ht_rx_count});
    std::memcpy(ht_rx_buffer + ht_rx_count, stream + delivered, count);
    ht_rx_count = static_cast<uint16_t>(ht_rx_count + count);
    delivered += count;

    const std::vector<uint8_t> parsed(ht_rx_buffer, ht_rx_buffer + ht_rx_count);
    ht_frame_slots before = state.frames;
    const int gyroFrames = ht::parseFrames(&state);

    fuzz::check(gyroFrames >= 0 && static_cast<size_t>(gyroFrames) <= parsed.size() / HT_FRAME_BYTES,
                "the angular-rate frames counted fit the bytes");
    fuzz::check(ht_rx_count < HT_FRAME_BYTES, "the buffer keeps less than a frame");
    fuzz::check(std::memcmp(ht_rx_buffer, stream + delivered - ht_rx_count, ht_rx_count) == 0,
                "the buffer keeps the last bytes received");
    for (const Slot& slot : slots) {
      const uint8_t* old = reinterpret_cast<const uint8_t*>(&before) +
                           (slot.bytes - reinterpret_cast<const uint8_t*>(&state.frames));
      if (std::memcmp(old, slot.bytes, 8) == 0) continue;
      fuzz::check(frameIn(parsed, slot.type, slot.bytes), "a slot holds the data of a frame of its type");
      anyFrame = true;
    }
    for (const auto& wide : state.frames.wide)
      for (size_t i = 8; i < sizeof wide; ++i)
        fuzz::check(wide[i] == kUnwritten, "a wide slot's end is not written");
    anyFrame = anyFrame || gyroFrames > 0;
  }
  return anyFrame ? fuzz::taken("read") : fuzz::refused();
}
