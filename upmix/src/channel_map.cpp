/*
 * Turns a row of input loudspeaker codes and a row of output codes into the lookup tables that
 * route audio through the engine. The setup call first fills the system channels and the output
 * positions, then derives feeds and engine flags from them, and last builds the direct paths and
 * the room targets. Those two builders look codes up in both earlier tables, so they must run
 * after them. Three index spaces meet here: caller channel, dense engine index and loudspeaker
 * code, with -1 meaning absent. Capacity or consistency failures end the process instead of
 * returning an error.
 */
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "channel_map_internal.h"
#include "levels_internal.h"

namespace {

// The layout tables are fixed: a map they cannot produce is a programming
// error, reported and fatal.
[[noreturn]] void inconsistent(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(-1);
}

// Prints the caller's line number, then leaves the flush and the exit to inconsistent(), so they
// happen in one place.
[[noreturn]] void downmixBug(int line) {
  std::printf("ERROR: channel map/downmix bug! -> %s: %d\n", "channel_map.cpp", line);
  inconsistent("");
}

// Precondition: code lies in 0 to M2N_SPK_CODES - 1, since it indexes the table directly. Callers
// that use -1 for "none" must test for it first.
bool hasCode(const M2nChannelMap& map, int code) { return map.position_of_code[code] >= 0; }

void addSystemChannel(M2nChannelMap& map, int code, int source) {
  if (map.system_inputs >= M2N_MAX_SYSTEM_CHANNELS) inconsistent("Constant NINMAX is too small!\n");
  map.system_code[map.system_inputs] = code;
  map.system_source[map.system_inputs] = source;
  ++map.system_inputs;
}

// The lowest index wins when a code occurs twice in the row.
int firstIndexOf(const int* row, int count, int code) {
  for (int i = 0; i < count; ++i)
    if (row[i] == code) return i;
  return -1;
}

// The direct array has one element more than this limit, so the end marker still fits after 64
// paths.
void addDirectPath(M2nChannelMap& map, int& count, int source, int position, float gain, int kind) {
  if (count >= M2N_MAX_DIRECT_PATHS) downmixBug(__LINE__);
  map.direct[count++] = M2nDirectPath{source, position, gain, kind};
}

// Side surrounds split into side and rear at 0.71 each when the input lacks
// the rear pair the output has; everything else goes to its own loudspeaker
// or, when the output lacks it, to the first downmix rule that fits.
void buildDirectPaths(M2nChannelMap& map) {
  int count = 0;
  for (int c = 0; c < map.system_inputs; ++c) {
    const int code = map.system_code[c];
    // The front pair gets no direct path, although it is in the system list even when the caller's
    // row lacks it.
    if (code == M2N_SPK_FRONT_LEFT || code == M2N_SPK_FRONT_RIGHT) continue;
    if (hasCode(map, code)) {
      const int rear = code == M2N_SPK_SIDE_LEFT    ? M2N_SPK_REAR_LEFT
                       : code == M2N_SPK_SIDE_RIGHT ? M2N_SPK_REAR_RIGHT
                                                    : -1;
      // Testing rear first keeps its -1, the value for codes other than the two side ones, out of
      // the table lookup in hasCode().
      if (rear >= 0 && m2n_system_channel_of(&map, rear) < 0 && hasCode(map, rear)) {
        // Two copies at 0.71 carry 2 * 0.71 * 0.71 = 1.008 of the power, so the split keeps the
        // loudness about even.
        addDirectPath(map, count, c, map.position_of_code[code], 0.71f, M2N_DIRECT_SPLIT_OWN);
        addDirectPath(map, count, c, map.position_of_code[rear], 0.71f, M2N_DIRECT_SPLIT_REAR);
      } else {
        addDirectPath(map, count, c, map.position_of_code[code], 1.0f, M2N_DIRECT_OWN);
      }
      continue;
    }
    // Rule order is priority: the scan stops at the first entry for this code whose first target
    // the output has, and a negative input_code ends the table. Reaching that end is fatal, so an
    // input code the output lacks needs at least one rule that fits the layout.
    const M2nDownmixRule* rule = kM2nDownmix;
    while (rule->input_code >= 0 && !(rule->input_code == code && hasCode(map, rule->first_target))) ++rule;
    if (rule->input_code < 0) downmixBug(__LINE__);
    const float gain = m2n::dbToGain(rule->gain_dB);
    addDirectPath(map, count, c, map.position_of_code[rule->first_target], gain, M2N_DIRECT_OWN);
    if (rule->second_target >= 0 && hasCode(map, rule->second_target))
      addDirectPath(map, count, c, map.position_of_code[rule->second_target], gain, M2N_DIRECT_OWN);
  }
  // The path count is not stored in the map, so readers depend on this marker to find the end.
  map.direct[count] = M2nDirectPath{-1, 0, 0.0f, M2N_DIRECT_OWN};
}

// Room-signal targets: every output loudspeaker except centre and LFE, in a
// fixed order of pairs; short lists are repeated to 6 or 8 signals.
void buildRoomTargets(M2nChannelMap& map) {
  // presentCut marks the pairs whose M2N_ROOM_PRESENT flag depends on the input. The front pair
  // carries that flag unconditionally, and the wide and top pairs never get it.
  struct Group {
    int left, right, flags;
    bool presentCut;
  };
  const Group groups[] = {
      {M2N_SPK_FRONT_LEFT, M2N_SPK_FRONT_RIGHT, M2N_ROOM_FRONT | M2N_ROOM_PRESENT, false},
      {M2N_SPK_WIDE_LEFT, M2N_SPK_WIDE_RIGHT, M2N_ROOM_PLAIN, false},
      {M2N_SPK_TOP_FRONT_LEFT, M2N_SPK_TOP_FRONT_RIGHT, M2N_ROOM_FRONT | M2N_ROOM_HEIGHT, false},
      {M2N_SPK_TOP_MIDDLE_LEFT, M2N_SPK_TOP_MIDDLE_RIGHT, M2N_ROOM_PLAIN | M2N_ROOM_HEIGHT, false},
      {M2N_SPK_SIDE_LEFT, M2N_SPK_SIDE_RIGHT, M2N_ROOM_PLAIN, true},
      {M2N_SPK_REAR_LEFT, M2N_SPK_REAR_RIGHT, M2N_ROOM_PLAIN, true},
      {M2N_SPK_TOP_REAR_LEFT, M2N_SPK_TOP_REAR_RIGHT, M2N_ROOM_PLAIN | M2N_ROOM_HEIGHT, false},
  };
  // Counted from the output row, independently of the listing below. A code outside the groups
  // other than centre and LFE, or a code that occurs twice in the output row, makes the two counts
  // disagree.
  map.room_signals =
      map.positions - (hasCode(map, M2N_SPK_LFE) ? 1 : 0) - (hasCode(map, M2N_SPK_CENTER) ? 1 : 0);
  int targets = 0;
  for (const Group& group : groups) {
    for (int code : {group.left, group.right}) {
      if (!hasCode(map, code)) continue;
      int flags = group.flags;
      if (group.presentCut && m2n_system_channel_of(&map, code) >= 0) flags |= M2N_ROOM_PRESENT;
      if (targets >= M2N_MAX_ROOM_TARGETS) inconsistent("Number of room signals inconsistent!\n");
      map.room_position[targets] = map.position_of_code[code];
      map.room_class[targets] = flags;
      ++targets;
    }
  }
  if (targets != map.room_signals) {
    std::printf("Number of room signals inconsistent!\n(nroom = %d, i = %d)\n", map.room_signals, targets);
    inconsistent("");
  }
  if (targets == 2 || targets == 4) {
    const int widened = targets == 2 ? 6 : 8;
    // The copies cycle through the originals. With front and side pairs as targets 0 to 3, entries
    // 4 to 7 repeat them in the same order, so left and right keep their even and odd places.
    for (int j = targets; j < widened; ++j) {
      map.room_position[j] = map.room_position[j % targets];
      map.room_class[j] = map.room_class[j % targets];
    }
    map.room_signals = widened;
  }
}

}  // namespace

int m2n_system_channel_of(const M2nChannelMap* map, int code) {
  for (int c = 0; c < map->system_inputs; ++c)
    if (map->system_code[c] == code) return c;
  return -1;
}

void m2n_setup_channel_map(int input_count, const int* input_row, int output_count, const int* output_row,
                           float fs, M2nEngineParams* params, M2nChannelMap* map) {
  *map = M2nChannelMap{};
  // Zero is a valid caller index, so the cleared array must be set to -1 to mean absent.
  for (int& source : map->system_source) source = -1;

  // System channels: front left, front right, the centre when present, then
  // every other input in input order.
  addSystemChannel(*map, M2N_SPK_FRONT_LEFT, firstIndexOf(input_row, input_count, M2N_SPK_FRONT_LEFT));
  addSystemChannel(*map, M2N_SPK_FRONT_RIGHT, firstIndexOf(input_row, input_count, M2N_SPK_FRONT_RIGHT));
  const int centre = firstIndexOf(input_row, input_count, M2N_SPK_CENTER);
  if (centre >= 0) addSystemChannel(*map, M2N_SPK_CENTER, centre);
  // Codes up to M2N_SPK_FRONT_RIGHT, negative entries included, are passed over. The source is the
  // index in the caller's row, so skipped entries do not shift later channels.
  for (int i = 0; i < input_count; ++i)
    if (input_row[i] > M2N_SPK_FRONT_RIGHT) addSystemChannel(*map, input_row[i], i);
  map->input_channels = input_count;

  // Output positions: the codes of the output row in row order.
  for (int& position : map->position_of_code) position = -1;
  for (int i = 0; i < output_count; ++i) {
    const int code = output_row[i];
    // A negative entry uses up a caller channel but no position. A row of three whose middle entry
    // is negative gives positions 0 and 1 on channels 0 and 2, with output_channels at 3.
    if (code < 0) continue;
    if (code >= M2N_SPK_CODES || map->positions >= M2N_MAX_POSITIONS)
      inconsistent("Constant NOUTMAX is too small!\n");
    map->position_of_code[code] = map->positions;
    map->position_channel[map->positions] = i;
    ++map->positions;
    map->output_channels = i + 1;
  }
  if (map->output_channels > M2N_MAX_OUTPUT_CHANNELS) inconsistent("Constant NSYSTEMMAX is too small!\n");

  const int* at = map->position_of_code;
  map->out_front_left = at[M2N_SPK_FRONT_LEFT];
  map->out_front_right = at[M2N_SPK_FRONT_RIGHT];
  map->out_center = at[M2N_SPK_CENTER];
  const bool topFront = hasCode(*map, M2N_SPK_TOP_FRONT_LEFT);
  // The left code decides for the pair and the right one is looked up without its own test, so a
  // layout has to hold both or neither.
  map->feed_a_left = topFront ? at[M2N_SPK_TOP_FRONT_LEFT] : at[M2N_SPK_FRONT_LEFT];
  map->feed_a_right = topFront ? at[M2N_SPK_TOP_FRONT_RIGHT] : at[M2N_SPK_FRONT_RIGHT];
  if (hasCode(*map, M2N_SPK_TOP_MIDDLE_LEFT)) {
    map->feed_b_left = at[M2N_SPK_TOP_MIDDLE_LEFT];
    map->feed_b_right = at[M2N_SPK_TOP_MIDDLE_RIGHT];
  } else if (hasCode(*map, M2N_SPK_SIDE_LEFT)) {
    map->feed_b_left = at[M2N_SPK_SIDE_LEFT];
    map->feed_b_right = at[M2N_SPK_SIDE_RIGHT];
  } else {
    map->feed_b_left = at[M2N_SPK_FRONT_LEFT];
    map->feed_b_right = at[M2N_SPK_FRONT_RIGHT];
  }
  map->output_has_side = hasCode(*map, M2N_SPK_SIDE_LEFT);
  map->output_has_wide = hasCode(*map, M2N_SPK_WIDE_LEFT);

  // The defaults must come first, as they would overwrite the flags cleared below.
  m2n_engine_defaults(params);
  if (m2n_system_channel_of(map, M2N_SPK_TOP_FRONT_LEFT) >= 0) params->flags &= ~M2N_ENGINE_DEPTH_FEED;
  if (m2n_system_channel_of(map, M2N_SPK_TOP_REAR_LEFT) >= 0) params->flags &= ~M2N_ENGINE_REAR_UNITS;
  params->sample_rate = fs;
  params->block = m2n_block_size(fs);

  // The front pair resolves to system channels 0 and 1 because it was added first, even if its
  // source is -1.
  map->in_left = m2n_system_channel_of(map, M2N_SPK_FRONT_LEFT);
  map->in_right = m2n_system_channel_of(map, M2N_SPK_FRONT_RIGHT);
  map->in_center = m2n_system_channel_of(map, M2N_SPK_CENTER);
  map->in_side_left = m2n_system_channel_of(map, M2N_SPK_SIDE_LEFT);
  map->in_side_right = m2n_system_channel_of(map, M2N_SPK_SIDE_RIGHT);
  map->input_has_surround_pair = map->in_side_left >= 0 && map->in_side_right >= 0;

  buildDirectPaths(*map);
  buildRoomTargets(*map);
}
