/*
 * Brings the box in line with an edited mixer record by writing only the fields that differ from
 * the copy of what it was last given. Loudspeaker outputs and their EQ cells go first, then the
 * crossovers, bass and limiter, the preset's fields and switches, and last a single apply when a
 * change calls for it. One pass object carries the outcome: a refused value gives way to the box's
 * in the caller's record and sending goes on, whereas any other error stops further writes and
 * becomes the return value.
 */
#include "DeviceSend.h"

#include <algorithm>
#include <cstdio>

#include "eq_types.h"

namespace {

constexpr unsigned preset0 = 0;
constexpr int lastOutputChannel = 15;  // always sent LARGE
constexpr float lowestOutputGainDb = -20.1f;

// Keeps the pass going through data errors and stops it at the first
// transport failure.
class Pass {
 public:
  explicit Pass(voq_device* device) : device_(device) {}

  voq_device* device() const { return device_; }
  bool running() const { return result_ == VOQ_OK; }
  int result() const { return result_; }

  // Whether the box refused a write (result 1 or 4): a data error, reported,
  // after which the pass goes on. Any other result is recorded; a transport
  // failure ends the pass.
  bool refused(int result, const char* what) {
    if (result == VOQ_FAILED || result == VOQ_BAD_ARGUMENT) {
      fprintf(stderr, "Warning: VOQ refuses the %s (error %d); it is not sent.\n", what, result);
      return true;
    }
    // This overwrites the earlier result, so refused may be called only while the pass is running;
    // a later success would otherwise erase the failure and let the writes resume.
    result_ = result;
    return false;
  }

 private:
  voq_device* device_;
  int result_ = VOQ_OK;
};

// Single fields compare with !=, with no tolerance for floats; the two record types below have
// their own overloads, which compare member by member.
template <typename T>
bool differs(const T& value, const T& sent) {
  return value != sent;
}

bool differs(const DspCrossover& a, const DspCrossover& b) {
  return a.order != b.order || a.f_Hz != b.f_Hz || a.lp_inv != b.lp_inv || a.f_overlap != b.f_overlap ||
         a.lp_off != b.lp_off || a.hp_off != b.hp_off;
}

bool differs(const EqCell& a, const EqCell& b) {
  return a.type != b.type || a.freq != b.freq || a.gain != b.gain || a.qfct != b.qfct;
}

// j indexes the program's arrays and output the box: with chmap_spk[2] = 7, gain_trim[2] is
// compared with the copy's entry 2 and written to output 7.
void sendOutput(Pass& pass, DspParams& sent, const DspParams& deviceCopy, int j, unsigned output) {
  if (differs(sent.gain_trim[j], deviceCopy.gain_trim[j]) ||
      differs(sent.delay_trim[j], deviceCopy.delay_trim[j]) ||
      differs(sent.spk_size[j], deviceCopy.spk_size[j]) ||
      differs(sent.polarity[j], deviceCopy.polarity[j])) {
    // The floor changes only what is written: a trim of -30 goes out as -20.1 while sent keeps
    // -30.
    const float gain = std::max(lowestOutputGainDb, sent.gain_trim[j]);
    // The output goes out as one group, so the group as the box held it
    // before stands for whatever part of it the box took.
    if (pass.refused(voq_set_output(pass.device(), sent.polarity[j], sent.spk_size[j], output, gain,
                                    sent.delay_trim[j]),
                     "output settings")) {
      sent.gain_trim[j] = deviceCopy.gain_trim[j];
      sent.delay_trim[j] = deviceCopy.delay_trim[j];
      sent.spk_size[j] = deviceCopy.spk_size[j];
      sent.polarity[j] = deviceCopy.polarity[j];
    }
    if (!pass.running()) return;
  }
  for (unsigned k = 0; k < VOQ_MAX_EQ_CELLS && pass.running(); ++k) {
    EqCell& cell = sent.eq_cells[j][k];
    if (!differs(cell, deviceCopy.eq_cells[j][k])) continue;
    // A negative result means the type has no counterpart on the box; only the outgoing cell
    // becomes 0, and the caller's cell keeps its type.
    int32_t type = deviceEqType(cell.type);
    if (type < 0) {
      fprintf(stderr, "Warning: invalid EQ type %d in EQ %u for channel %u. Sent as OFF.\n", cell.type, k,
              output);
      type = 0;
    }
    voq_eq_cell deviceCell{type, cell.freq, cell.gain, cell.qfct};
    if (voq_clamp_eq_cell(&deviceCell, &deviceCell))
      printf("Warning: invalid values found in EQ %u for channel %u. Replaced by valid values.\n", k, output);
    if (pass.refused(voq_set_eq_cell(pass.device(), &deviceCell, output, k), "EQ cell"))
      cell = deviceCopy.eq_cells[j][k];
  }
}

void sendCrossover(Pass& pass, DspCrossover& crossover, const DspCrossover& onDevice, unsigned index) {
  if (!pass.running() || !differs(crossover, onDevice)) return;
  voq_xover record{crossover.order,     crossover.f_Hz,   crossover.lp_inv,
                   crossover.f_overlap, crossover.lp_off, crossover.hp_off};
  // Clamped in place in a temporary record, so crossover keeps the requested values. The index is
  // 0 or 1, and the message counts from 1.
  if (voq_clamp_xover(&record, &record))
    printf("Warning: invalid values found in xover %u. Replaced by valid values.\n", index + 1);
  if (pass.refused(voq_set_xover(pass.device(), &record, index), index == 0 ? "crossover 1" : "crossover 2"))
    crossover = onDevice;
}

// A write of one field when it differs; `apply` collects whether the box
// must apply the preset afterwards. A refused value gives way to the box's.
template <typename T, typename Write>
void sendField(Pass& pass, T& value, const T& onDevice, const char* what, Write write,
               bool* apply = nullptr) {
  if (!pass.running() || !differs(value, onDevice)) return;
  // Raised before the write, so a refused change still asks for the final apply.
  if (apply) *apply = true;
  if (pass.refused(write(pass.device(), value), what)) value = onDevice;
}

}  // namespace

// sent is both input and output: shared delays, forced sizes and refused values are written back
// into it. When the return value is not VOQ_OK, fields the pass had not reached keep their new
// values although the box never got them.
int sendChangedFields(voq_device* device, DspParams& sent, const DspParams& deviceCopy,
                      const MeasurementSettings& measurement, const voq_calibration& deviceCalibration) {
  Pass pass(device);
  const int loudspeakers =
      std::clamp(static_cast<int>(measurement.nchan_spk), 0, static_cast<int>(DSP_MAX_CHANNELS));
  // Copied before the loop so that the comparison for loudspeaker 1 already sees the shared delay.
  if (sent.ch2_uses_ch1_del) sent.delay_trim[1] = sent.delay_trim[0];
  for (int j = 0; j < loudspeakers && pass.running(); ++j) {
    const int32_t output = measurement.chmap_spk[j];
    if (output < 0 || output >= VOQ_MAX_OUTPUTS) {
      fprintf(stderr, "Warning: loudspeaker %d has no VOQ output (%d); it is not sent.\n", j, output);
      continue;
    }
    // Bit j of subs selects the loudspeaker: with subs = 4 only j = 2 takes its size from the
    // box's calibration, which is indexed by output, and its edited size is dropped.
    if (measurement.subs >> j & 1u) sent.spk_size[j] = deviceCalibration.outputs[output].spk_size;
    // Stands after the line above so that size 0 wins for loudspeaker 15 even when its bit is set.
    if (j == lastOutputChannel) sent.spk_size[j] = 0;
    sendOutput(pass, sent, deviceCopy, j, static_cast<unsigned>(output));
  }

  sendField(pass, sent.apply_eq_gain, deviceCopy.apply_eq_gain, "EQ-on gain", voq_set_eq_on_gain);
  sendCrossover(pass, sent.cross_over_1, deviceCopy.cross_over_1, 0);
  sendCrossover(pass, sent.cross_over_2, deviceCopy.cross_over_2, 1);
  sendField(pass, sent.bass_hp_Hz, deviceCopy.bass_hp_Hz, "subsonic frequency", voq_set_bass_hp_freq);
  sendField(pass, sent.sub_overhead_dB, deviceCopy.sub_overhead_dB, "sub overhead", voq_set_sub_overhead);
  sendField(pass, sent.bass_gain_dB, deviceCopy.bass_gain_dB, "bass trim", voq_set_bass_gain);
  sendField(pass, sent.limiter, deviceCopy.limiter, "limiter", voq_set_limiter);

  // Fixes the preset index, turning a three-argument writer into the (device, value) form
  // sendField calls. The inner lambda captures write by value because it outlives this call.
  auto preset = [](int (*write)(voq_device*, unsigned, float)) {
    return [write](voq_device* d, float value) { return write(d, preset0, value); };
  };
  sendField(pass, sent.bass_gain, deviceCopy.bass_gain, "bass gain", preset(voq_set_preset_bass_gain));
  sendField(pass, sent.bass_freq, deviceCopy.bass_freq, "bass frequency", preset(voq_set_preset_bass_freq));
  sendField(pass, sent.treble_gain, deviceCopy.treble_gain, "treble gain",
            preset(voq_set_preset_treble_gain));
  sendField(pass, sent.treble_freq, deviceCopy.treble_freq, "treble frequency",
            preset(voq_set_preset_treble_freq));

  // Taken before the switches are written, since a refusal puts the old apply_kestrova back and
  // would hide the change. The other four switches raise no apply by themselves.
  bool apply = differs(sent.apply_kestrova, deviceCopy.apply_kestrova);
  const bool switchesDiffer =
      differs(sent.apply_bm, deviceCopy.apply_bm) || differs(sent.apply_eq, deviceCopy.apply_eq) ||
      differs(sent.apply_trim, deviceCopy.apply_trim) || differs(sent.apply_tc, deviceCopy.apply_tc) ||
      differs(sent.apply_kestrova, deviceCopy.apply_kestrova);
  if (pass.running() && switchesDiffer &&
      pass.refused(voq_set_preset_flags(device, preset0, sent.apply_bm, sent.apply_eq, sent.apply_trim,
                                        sent.apply_kestrova, sent.apply_tc, 0),
                   "preset switches")) {
    sent.apply_bm = deviceCopy.apply_bm;
    sent.apply_eq = deviceCopy.apply_eq;
    sent.apply_trim = deviceCopy.apply_trim;
    sent.apply_tc = deviceCopy.apply_tc;
    sent.apply_kestrova = deviceCopy.apply_kestrova;
  }

  sendField(pass, sent.clarity_tuning, deviceCopy.clarity_tuning, "clarity tuning", voq_set_clarity_tuning_on,
            &apply);
  for (unsigned b = 0; b < DSP_CLARITY_BANDS; ++b) {
    auto band = [b](int (*write)(voq_device*, unsigned, float)) {
      return [write, b](voq_device* d, float value) { return write(d, b, value); };
    };
    sendField(pass, sent.er_ms[b], deviceCopy.er_ms[b], "clarity early reflections", band(voq_set_clarity_er),
              &apply);
    sendField(pass, sent.r_gain_dB[b], deviceCopy.r_gain_dB[b], "clarity reverberation gain",
              band(voq_set_clarity_rgain), &apply);
    sendField(pass, sent.r_rt60_ms[b], deviceCopy.r_rt60_ms[b], "clarity reverberation time",
              band(voq_set_clarity_rtime), &apply);
  }
  sendField(pass, sent.center, deviceCopy.center, "centre", preset(voq_set_preset_center), &apply);
  sendField(pass, sent.depth, deviceCopy.depth, "depth", preset(voq_set_preset_depth), &apply);
  sendField(pass, sent.immersion, deviceCopy.immersion, "immersion", preset(voq_set_preset_immersion),
            &apply);
  sendField(pass, sent.clarity, deviceCopy.clarity, "clarity", preset(voq_set_preset_clarity), &apply);
  sendField(
      pass, sent.broadcast_upmix, deviceCopy.broadcast_upmix, "broadcast upmix",
      [](voq_device* d, int32_t on) { return voq_set_preset_broadcast(d, on, preset0); }, &apply);

  // One apply covers all the changes, so it has to follow the writes. If the box refuses it, that
  // is only reported and the result stays VOQ_OK.
  if (pass.running() && apply) pass.refused(voq_apply_preset(device), "apply");
  return pass.result();
}
