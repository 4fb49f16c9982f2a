/*
 * Feeds the left input to one bank of allpass units and the right input to another, adding their
 * outputs into the even and odd room signals. Allocation may first rewrite the delay tables from a
 * power law; it then splits the tables into one value set per bank and opens, sets and resets the
 * units. Later table changes go through m2n_room_init, which keeps the lines as sized. Unit counts
 * kept in the state drive reset, processing and release, so these need the state allocated with
 * the lines.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "m2n.h"
#include "room_internal.h"

namespace {

constexpr float kDefaultPreDelays[M2N_ROOM_MAX_SIGNALS] = {23, 23, 29, 29, 31, 31, 37, 37,
                                                           41, 41, 43, 43, 47, 47, 53, 53};
constexpr float kDefaultLoops[4] = {6.0f, 4.7f, 4.3f, 5.8f};
constexpr float kDefaultCoefficients[8] = {0.6f, 0.6f, 0.7f, 0.7f, 0.6f, 0.6f, 0.5f, 0.5f};

// Power-law spread of the pre-delays over [a, b] and loop times growing with
// the same law; the two banks get different loop times (6 and 4.7 ms at the
// start), and every odd pair swaps its left and right values.
void spreadTimes(M2nRoomParams* params, int n, double a, double b, double p) {
  for (int j = 0; j < n; ++j) {
    double f;
    // f reaches 1, and the delay max_ms, only from six signals on. With n = 4, a = 20, b = 40 and
    // p = 1 the delays are 20, 24, 28 and 32 ms, and the swap below then makes the last two 32 and
    // 28.
    if (n >= 6)
      f = static_cast<double>(j) / (n - 1);
    else if (n == 4)
      f = 0.2 * j;
    else
      f = j == 0 ? 0.4 : 0.6;
    params->pre_delay[j] = static_cast<float>(a + (b - a) * std::pow(f, p));
  }
  const int pairs = n / 2;
  if (n == 2) {
    // The same values as the last pair gets with six or more signals: 6 * 1.7 = 10.2 and 4.7 * 1.7
    // = 7.99.
    params->loop[0] = 10.2f;
    params->loop[1] = 7.99f;
  } else {
    for (int i = 0; i < pairs; ++i) {
      // From n = 6 on there are at least three pairs, so pairs - 1 is not zero. With n = 4 and p =
      // 1 the second pair has g = 0.5 and r = 1.35, giving 8.1 and 6.345 ms.
      const double g = n >= 6 ? std::pow(static_cast<double>(i) / (pairs - 1), p)
                              : (i == 0 ? std::pow(0.0, p) : std::pow(2.0, -p));
      const double r = 1.0 + 0.7 * g;
      params->loop[2 * i] = static_cast<float>(6.0 * r);
      params->loop[2 * i + 1] = static_cast<float>(4.7 * r);
    }
  }
  // Swapping pairs 1, 3, 5 and 7 alternates which bank gets the longer loop. Both tables swap
  // together, so each pre-delay stays with its loop time.
  for (int j = 2; j + 1 < n; j += 4) {
    std::swap(params->pre_delay[j], params->pre_delay[j + 1]);
    std::swap(params->loop[j], params->loop[j + 1]);
  }
}

// The value tables of the two banks: even entries left, odd entries right.
void bankValues(const M2nRoomParams* params, int units, int side, M2nAllpassBankValues* values) {
  // Fills every column first, since the loop below writes only the first units and the rest would
  // stay uninitialised.
  m2n_bank_defaults(nullptr, values);
  for (int i = 0; i < units; ++i) {
    const int j = 2 * i + side;
    values->pre_delay[i] = params->pre_delay[j] * params->pre_scale;
    values->loop[i] = params->loop[j] * params->loop_scale;
    values->coefficient[i] = params->coefficient[j];
    values->gain[i] = params->gain[j];
  }
}

}  // namespace

void m2n_room_defaults(M2nRoomConfig* config, M2nRoomParams* params) {
  if (config) {
    config->channels = 2;
    config->frame = 512;
    config->fs = 48000.0f;
    config->pre_line_min = 0.0f;
    config->loop_line_min = 0.0f;
    for (int j = 0; j < M2N_ROOM_MAX_SIGNALS; ++j) config->channel_map[j] = j;
    config->stride = 1;
  }
  if (params) {
    params->pre_scale = 0.4f;
    params->loop_scale = 1.0f;
    for (int j = 0; j < M2N_ROOM_MAX_SIGNALS; ++j) {
      params->pre_delay[j] = kDefaultPreDelays[j];
      params->loop[j] = kDefaultLoops[j % 4];
      params->coefficient[j] = kDefaultCoefficients[j % 8];
      params->gain[j] = 0.0f;
    }
  }
}

int m2n_room_alloc(const M2nRoomConfig* config, M2nRoomParams* params, M2nRoomState* state,
                   M2nRoomLines* lines, float min_ms, float max_ms, float exponent) {
  const int n = config->channels;
  // The tables hold 16 room signals.
  if (n < 0 || n > M2N_ROOM_MAX_SIGNALS || n % 2 != 0) return M2N_BAD_PARAMETER;

  // Overwrites the caller's tables, and must come before bankValues reads them, because the loop
  // times also size the lines.
  if (exponent >= 1.0f) spreadTimes(params, n, min_ms, max_ms, exponent);

  // Zeroing before either bank is opened leaves the right bank at count 0 if the left one fails,
  // so m2n_room_free then visits no units there. Lines from an earlier allocation must be freed
  // beforehand, as their pointers are wiped here.
  std::memset(state, 0, sizeof *state);
  std::memset(lines, 0, sizeof *lines);
  state->channels = n;
  std::memcpy(state->channel_map, config->channel_map, sizeof state->channel_map);
  state->stride = config->stride;

  const M2nAllpassBankConfig bankConfig{
      n / 2, config->frame, config->fs, config->pre_line_min, config->loop_line_min, config->stride};
  M2nAllpassBankValues values;
  bankValues(params, n / 2, 0, &values);
  int result = m2n_bank_alloc(&bankConfig, &values, &state->left, &lines->left);
  if (result != M2N_OK) return result;
  bankValues(params, n / 2, 1, &values);
  result = m2n_bank_alloc(&bankConfig, &values, &state->right, &lines->right);
  if (result != M2N_OK) return result;

  m2n_room_init(params, state);
  m2n_room_reset(state, lines);
  return M2N_OK;
}

void m2n_room_init(const M2nRoomParams* params, M2nRoomState* state) {
  M2nAllpassBankValues values;
  bankValues(params, state->left.count, 0, &values);
  m2n_bank_set(&values, &state->left);
  bankValues(params, state->right.count, 1, &values);
  m2n_bank_set(&values, &state->right);
}

void m2n_room_reset(const M2nRoomState* state, M2nRoomLines* lines) {
  m2n_bank_reset(&state->left, &lines->left);
  m2n_bank_reset(&state->right, &lines->right);
}

void m2n_room_free(const M2nRoomState* state, M2nRoomLines* lines) {
  m2n_bank_free(&state->left, &lines->left);
  m2n_bank_free(&state->right, &lines->right);
}

void m2n_room_process(const M2nRoomState* state, M2nRoomLines* lines, const float* const* in,
                      float* const* out) {
  float* left[M2N_BANK_MAX_UNITS];
  float* right[M2N_BANK_MAX_UNITS];
  for (int i = 0; i < state->channels / 2; ++i) {
    const int even = state->channel_map[2 * i];
    const int odd = state->channel_map[2 * i + 1];
    left[i] = state->stride == 1 ? out[even] : out[0] + even;
    right[i] = state->stride == 1 ? out[odd] : out[0] + odd;
  }
  m2n_bank_process(&state->left, &lines->left, in[0], left);
  m2n_bank_process(&state->right, &lines->right, in[1], right);
}

void m2n_bank_defaults(M2nAllpassBankConfig* config, M2nAllpassBankValues* values) {
  if (config) *config = M2nAllpassBankConfig{2, 512, 48000.0f, 0.0f, 0.0f, 1};
  if (values) {
    for (int i = 0; i < M2N_BANK_MAX_UNITS; ++i) {
      values->pre_delay[i] = 10.0f;
      values->loop[i] = 13.0f;
      values->coefficient[i] = 0.7f;
      values->gain[i] = 0.0f;
    }
  }
}

int m2n_bank_alloc(const M2nAllpassBankConfig* config, const M2nAllpassBankValues* values,
                   M2nAllpassBank* bank, M2nAllpassBankLines* lines) {
  const int count = config->count;
  if (count < 0 || count > M2N_BANK_MAX_UNITS) return M2N_BAD_PARAMETER;
  std::memset(bank, 0, sizeof *bank);
  std::memset(lines, 0, sizeof *lines);
  bank->count = count;
  // An empty bank is valid: with count 0, set, reset, process and free loop over nothing.
  if (count == 0) return M2N_OK;

  float preLineMin = config->pre_line_min;
  if (preLineMin == 0.0f) {
    for (int i = 0; i < count; ++i) preLineMin = std::max(preLineMin, values->pre_delay[i]);
  }
  // Every unit sizes the line alike, so the shared line fits them all.
  M2nAllpassConfig unitConfig{config->frame,         config->fs,    nullptr, 1, preLineMin,
                              config->loop_line_min, config->stride};
  for (int i = 0; i < count; ++i) {
    // Unit 0 must be opened first, because the others are handed the pointer to the line it
    // creates.
    unitConfig.shared_line = i == 0 ? nullptr : lines->units[0].pre_line;
    // The fixed 10 ms, coefficient and gain only serve to open the unit; m2n_bank_set below puts
    // in the real values. The loop time is real because the unit's own loop line is sized from it.
    const M2nAllpassParams sizing{10.0f, values->loop[i], 0.7f, 0.0f};
    const int result = m2n_allpass_alloc(&unitConfig, &sizing, &bank->units[i], &lines->units[i]);
    if (result != M2N_OK) return result;
  }
  m2n_bank_set(values, bank);
  m2n_bank_reset(bank, lines);
  return M2N_OK;
}

void m2n_bank_set(const M2nAllpassBankValues* values, M2nAllpassBank* bank) {
  for (int i = 0; i < bank->count; ++i) {
    const M2nAllpassParams params{values->pre_delay[i], values->loop[i], values->coefficient[i],
                                  values->gain[i]};
    m2n_allpass_set(&params, &bank->units[i]);
  }
}

void m2n_bank_reset(const M2nAllpassBank* bank, M2nAllpassBankLines* lines) {
  for (int i = 0; i < bank->count; ++i) m2n_allpass_reset(&bank->units[i], &lines->units[i]);
}

void m2n_bank_free(const M2nAllpassBank* bank, M2nAllpassBankLines* lines) {
  for (int i = 0; i < bank->count; ++i) m2n_allpass_free(&bank->units[i], &lines->units[i]);
}

void m2n_bank_process(const M2nAllpassBank* bank, M2nAllpassBankLines* lines, const float* in,
                      float* const* outs) {
  // Ascending order matters: unit 0 writes the frame into the shared pre-delay line before the
  // others read it.
  for (int i = 0; i < bank->count; ++i) m2n_allpass_process(&bank->units[i], &lines->units[i], in, outs[i]);
}
