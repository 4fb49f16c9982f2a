/*
 * Plans and computes the curves of an overview plot. planOverview turns the project state into a
 * list of curves, each a set of loudspeakers with plot options, and computeOverview has the
 * calibration library fill them in that order. The library works on its shared main state, so the
 * frequency axis and the microphone setup must be in place before the first curve is plotted.
 * Values stay powers until the mean and the correlation are done, and become decibels at the end.
 */
#include "overview_curves.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "project_bits.h"
#include "time_plot.h"

const char* const kOverviewMeanNames[OVERVIEW_MEAN_TYPES] = {"Power Mean",    "Power Sum", "Amplitude Mean",
                                                             "Amplitude Sum", "Maximum",   "Minimum"};

int32_t overviewMeanType(int32_t stored) { return stored >= 0 && stored < OVERVIEW_MEAN_TYPES ? stored : 0; }

OverviewPlan planOverview(const ProjectState& live, const LoudspeakerKinds& counts, int32_t librarySpeakers) {
  const MeasurementSettings& m = live.measurement;
  const MainSettings& main = live.main;
  const OverviewSettings& view = live.overview;
  // Held to what both the project and the library have, so that masks and name lookups below stay
  // within the arrays; a negative count becomes 0.
  const int32_t speakers =
      std::clamp<int32_t>(std::min(m.nchan_spk, librarySpeakers), 0, PROJECT_MAX_SPEAKERS);
  const uint64_t included = main.spk_include & speakerMaskOf(speakers);
  const uint64_t includedMains = included & ~m.subs;
  const uint64_t includedSubs = included & m.subs;

  OverviewPlan plan;
  // With no main loudspeaker included there is nothing to manage, and the subs are plotted as they
  // are.
  plan.bassManaged = live.dsp.apply_bm != 0 && includedMains != 0;
  plan.options = plotOptions(live.dsp, main, plan.bassManaged ? CAL_PLOT_APPLY_XO | CAL_PLOT_BASS_MGMT : 0);
  // A choice one past the last position, equal to nchan_mic, stands for the included positions
  // together; a smaller one picks a single position.
  plan.mics = view.mic == m.nchan_mic ? main.mic_include : bitOf(view.mic);
  if (main.spk_select >= 0 && main.spk_select < speakers && view.eq_show != 0)
    plan.overlaySpeaker = main.spk_select;
  if (plan.bassManaged) plan.bass = bassSets(live, counts, speakers, live.dsp.ignore_subs != 0);
  plan.mean = view.mean != 0;
  plan.meanType = overviewMeanType(view.mean_type);

  // Room is held back for what computeOverview adds itself: two curves for the EQ overlay and one
  // for the mean.
  const size_t room = OVERVIEW_CURVES_MAX - (plan.overlaySpeaker >= 0 ? 2 : 0) - (plan.mean ? 1 : 0);
  auto add = [&](std::string name, uint64_t mask, int32_t options, bool joinsMean) {
    if (plan.curves.size() < room) plan.curves.push_back({std::move(name), mask, options, joinsMean});
    // When the list is full this is the index of the last curve already there, not of a new one.
    return plan.curves.size() - 1;
  };

  uint64_t groupMembers = 0;
  for (uint64_t group : m.ch_cp) groupMembers |= group;
  for (int32_t i = 0; i < speakers; ++i) {
    if (!hasBit(included, i)) continue;
    const bool sub = hasBit(m.subs, i);
    // Under bass management subs get no curve of their own, and members of a channel group are
    // drawn together in the next loop.
    if (plan.bassManaged && (sub || hasBit(groupMembers, i))) continue;
    add(nameOf(m.names_spk[i]), uint64_t{1} << i, plan.options, !sub);
  }
  if (plan.bassManaged) {
    for (int g = 0; g < PROJECT_CHANNEL_COPIES; ++g) {
      const int32_t source = m.ch_cp_src[g];
      const uint64_t members = m.ch_cp[g] & main.spk_include;
      if (members == 0 || source < 0 || source >= speakers) continue;
      // The group takes the name of its source channel, and the loudspeakers in it are plotted as
      // one curve.
      add(nameOf(m.names_spk[source]), members, plan.options | CAL_PLOT_SUB_ONCE, true);
    }
  }
  if (view.phantom != 0 && includedMains != 0) {
    const size_t at = add("Sum", includedMains, plan.options | CAL_PLOT_SUB_ONCE, false);
    // The name shows whether the curve was really added, since a full list returns the index of
    // another one.
    if (plan.curves[at].name == "Sum") plan.sumCurve = static_cast<int32_t>(at);
  }
  if (!plan.bassManaged && std::bitset<64>(includedSubs).count() >= 2)
    add("Sum SUB", includedSubs, plan.options, false);
  return plan;
}

// Stops at the first failure with the text in result.failure; curves added before it stay in the
// list without the final conversion and axis.
OverviewResult computeOverview(const ProjectState& live, const OverviewPlan& plan, FrequencyCurves& curves) {
  const MainSettings& main = live.main;
  CalState* cal = cal_main_state();
  OverviewResult result;
  result.levels = plotLevels(main, live.measurement);
  curves.clear();

  if (plan.overlaySpeaker >= 0) {
    const std::string name = "EQ " + nameOf(live.measurement.names_spk[plan.overlaySpeaker]);
    result.failure = addEqOverlay(curves, live, plan.overlaySpeaker, plan.bassManaged, result.levels, name,
                                  &result.overlayOffset_dB);
    if (result.failure) return result;
    result.overlay = true;
  }

  const SmoothingPair smoothing = smoothingPair(main.smoothing);
  // Sets the axis in the library state first, because the point count of the curves is read from
  // it.
  cal_setfreqaxis(cal, smoothing.fraction, smoothing.pointsPerOctave, main.f_min_Hz, main.f_max_Hz);
  const int32_t points = std::clamp<int32_t>(cal->axis.count, 0, CAL_AXIS_MAX_POINTS);
  const float window_ms = main.ir_stop_ms - main.ir_start_ms;
  if (plan.bassManaged)
    cal_plotmics(plan.options, plan.mics, plan.bass.setA, plan.bass.setB,
                 plan.bass.level_dB + live.dsp.bass_gain_dB, window_ms, main.ir_start_ms);
  const int32_t reference = plan.bassManaged ? plan.bass.referenceChannel : -1;

  std::vector<const float*> meanList;
  const FrequencyCurve* sum = nullptr;
  for (size_t c = 0; c < plan.curves.size(); ++c) {
    const OverviewCurvePlan& planned = plan.curves[c];
    FrequencyCurve* curve = curves.add(CURVE_MEASURED, planned.name, points);
    if (curve == nullptr) break;
    if (const int32_t code = cal_plot(cal, cal_main_buffers(), planned.options, planned.speakers, plan.mics,
                                      cal->lfe_mask, window_ms, main.ir_start_ms, result.levels.reference_dB,
                                      0.0f, 0.0f, 0.0f, reference, CAL_PLOT_FREQ, curve->values)) {
      result.failure = frequencyPlotFailure(code);
      return result;
    }
    // The list keeps pointers into the curves, so adding further curves must leave the earlier
    // ones in place.
    if (planned.joinsMean) meanList.push_back(curve->values);
    if (static_cast<int32_t>(c) == plan.sumCurve) sum = curve;
  }

  if (plan.mean) {
    if (FrequencyCurve* mean = curves.add(CURVE_MEAN, kOverviewMeanNames[plan.meanType], points)) {
      cal_combinecurves(mean->values, meanList.data(), static_cast<int32_t>(meanList.size()), points,
                        plan.meanType);
      // Type 3 is the amplitude sum. The ratio compares the plotted sum with it while both are
      // still powers: totals of 50 and 100 name the curve "Sum, Corr = 0.50".
      if (plan.meanType == 3 && sum != nullptr) {
        double sumPower = 0.0, meanPower = 0.0;
        for (int32_t i = 0; i < sum->count; ++i) {
          sumPower += sum->values[i];
          meanPower += mean->values[i];
        }
        char name[64];
        std::snprintf(name, sizeof name, "%s, Corr = %1.2f", "Sum", sumPower / meanPower);
        // sum points to const, so the curve is looked up again to rename it.
        for (int i = 0; i < curves.size(); ++i)
          if (&curves[i] == sum) curves[i].name = name;
      }
    }
  }

  // Must follow the mean and the correlation, which need powers.
  curves.convertToDecibels();
  curves.takeAxis(cal->axis);
  return result;
}
