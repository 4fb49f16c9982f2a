/*
 * Pins the memory layout of the project records, so that a moved, retyped, added or dropped field
 * fails a test or the build. FIELD turns a member and its expected type into a FieldLayout, and
 * expectFieldsInOrderWithoutGaps walks a list of these with a running end offset that has to
 * finish at the record's size. Compile-time checks on the record types make the offsets and
 * bytewise copies meaningful, and one test looks at the raw bytes of a whole project. The tests
 * share no state, so their order is free, but a layout change needs the matching change in its
 * list here.
 */
#include "project_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// One declared field as the tables of the project and mixer records give
// it: its type (array sizes included) and where the compiler put it.
struct FieldLayout {
  // Goes only into the failure messages; the checks compare positions and types.
  const char* name;
  // Measured from the record with offsetof, so it moves when the record changes while the lists
  // below stay put.
  size_t offset;
  // Size of the type in the list, not of the member, so it is the member's real size only while
  // hasTableType is true.
  size_t size;
  // True only for an exact match. int32_t against uint32_t, or float[16][10] against
  // float[10][16], gives false although both sides have the same size and no offset would show the
  // difference.
  bool hasTableType;
};

// The member name serves three times: as text for messages, for offsetof, and for decltype, which
// yields the declared type with its array extents and needs no object. A member that was renamed
// or removed therefore stops the build. TableType has to be a single macro argument, so a type
// containing a bare comma would need an alias first.
#define FIELD(Record, member, TableType)                                                           \
  FieldLayout {                                                                                    \
#member, offsetof(Record, member), sizeof(TableType), std::is_same < decltype(Record::member), \
        TableType> ::value                                                                         \
  }

using Name = char[25];

// Every field has the table's type and starts where the one before it ends,
// so the record has no implicit padding and its fields are in table order.
void expectFieldsInOrderWithoutGaps(const char* record, size_t recordSize,
                                    std::initializer_list<FieldLayout> fields) {
  // Adds the record's name to each failure below, since names such as legend, mic or tail_padding
  // occur in several records.
  SCOPED_TRACE(record);
  // First byte not yet covered by a field. It starts at 0, so the first listed field has to sit at
  // the very start of the record.
  size_t end = 0;
  // The list order is the expected order. If gain_trim and delay_trim traded places in DspParams,
  // gain_trim would be found at 88 where 24 is due, and the check would name it.
  for (const FieldLayout& field : fields) {
    EXPECT_TRUE(field.hasTableType) << field.name;
    // A field left out of the list shows up here as a gap before its successor, just as real
    // padding would.
    EXPECT_EQ(field.offset, end) << field.name;
    // Continues from the measured offset rather than from the old end plus the size, so one gap is
    // reported once instead of again for each field after it.
    end = field.offset + field.size;
  }
  // Catches what the loop cannot see: padding or an unlisted field after the last entry. Without
  // this check a record could grow at its tail unnoticed.
  EXPECT_EQ(end, recordSize);
}

// Both checks run at compile time, so a record that breaks them stops the build and the call
// itself does nothing at run time.
template <typename Record>
void expectPlainValueRecord() {
  // A virtual function, a std::string member or a user-written copy constructor would break this,
  // and with it any memcpy of the record.
  static_assert(std::is_trivially_copyable<Record>::value, "copied as bytes");
  // offsetof is only guaranteed to work for standard-layout types, so the offset comparisons in
  // the other tests rest on this.
  static_assert(std::is_standard_layout<Record>::value, "offsets are meaningful");
}

// Instantiating the template is the whole test. A new record type is only covered once it gets its
// own line here.
TEST(ProjectRecords, AreTriviallyCopyableStandardLayoutRecords) {
  expectPlainValueRecord<DspCrossover>();
  expectPlainValueRecord<DspParams>();
  expectPlainValueRecord<FormatSettings>();
  expectPlainValueRecord<GuiSettings>();
  expectPlainValueRecord<MeasurementSettings>();
  expectPlainValueRecord<MainSettings>();
  expectPlainValueRecord<OverviewSettings>();
  expectPlainValueRecord<DetailSettings>();
  expectPlainValueRecord<DistortionSettings>();
  expectPlainValueRecord<WaterfallSettings>();
  expectPlainValueRecord<TimeDomainSettings>();
  expectPlainValueRecord<ClaritySettings>();
  expectPlainValueRecord<NoiseSettings>();
  expectPlainValueRecord<ProjectState>();
}

// Value-initialising a record over garbage leaves every byte zero: there are
// no padding bytes that initialisation could skip.
TEST(ProjectRecords, ValueInitialisationZeroesEveryByte) {
  // An array of unsigned char from new is aligned for any ordinary type that fits in it, so the
  // record may be built in place. The heap also keeps a record of this size, with ten presets of
  // 7624 bytes each, off the stack.
  auto storage = std::make_unique<unsigned char[]>(sizeof(ProjectState));
  // The fill must be non-zero and must come before the construction. In storage that was already
  // zero, a byte that the initialisation skipped would look the same as one it had cleared.
  std::memset(storage.get(), 0xab, sizeof(ProjectState));
  // The braces matter: without them the members would be left uninitialised unless the record
  // supplies its own initialisers. No destructor call is needed, because a trivially copyable type
  // has a trivial destructor and the storage is released as plain bytes.
  const ProjectState* state = new (storage.get()) ProjectState{};
  // Looking at an object through unsigned char is allowed for any type, so this read breaks no
  // aliasing rule.
  const auto* bytes = reinterpret_cast<const unsigned char*>(state);
  size_t nonZero = 0;
  // Each comparison adds 0 or 1, so a failure reports how many bytes were not cleared. A default
  // member value other than zero would be counted as well, not just padding.
  for (size_t i = 0; i < sizeof(ProjectState); ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

// Six four-byte fields make 24 bytes, with hp_off last at offset 20. The list fixes the record by
// itself, and the comparisons after it tie it to voq_xover.
TEST(ProjectRecords, CrossoverHasTheDeviceCrossoverLayout) {
  expectFieldsInOrderWithoutGaps(
      "DspCrossover", sizeof(DspCrossover),
      {FIELD(DspCrossover, order, int32_t), FIELD(DspCrossover, f_Hz, float),
       FIELD(DspCrossover, lp_inv, int32_t), FIELD(DspCrossover, f_overlap, int32_t),
       FIELD(DspCrossover, lp_off, int32_t), FIELD(DspCrossover, hp_off, int32_t)});
  // Equal size together with the offsets of the second and last fields shows a shift between the
  // two structs. The member types of voq_xover are not compared, and the corner frequency has a
  // different name on each side.
  EXPECT_EQ(sizeof(DspCrossover), sizeof(voq_xover));
  EXPECT_EQ(offsetof(DspCrossover, f_Hz), offsetof(voq_xover, cutoff_Hz));
  EXPECT_EQ(offsetof(DspCrossover, hp_off), offsetof(voq_xover, hp_off));
}

// Adding up the list gives 7624 bytes. The eq_cells block alone is 16 channels of 22 cells of 16
// bytes, 5632 bytes from offset 216, followed by eq_grps with one int32_t for each of those cells.
TEST(ProjectRecords, DspParamsFollowsTheDspParamsKeyOrder) {
  using D = DspParams;
  // The order keeps the 64-bit fields aligned without filler: spk_L comes at 7536, a multiple of
  // 8. After hp_immersive_on_gain the end is 7620, so tail_padding names the last four bytes that
  // the compiler would otherwise add silently. An extra four-byte field before spk_L would open a
  // gap there.
  expectFieldsInOrderWithoutGaps("DspParams", sizeof(D),
                                 {FIELD(D, neq, int32_t),
                                  FIELD(D, apply_trim, int32_t),
                                  FIELD(D, apply_eq, int32_t),
                                  FIELD(D, apply_eq_gain, float),
                                  FIELD(D, apply_tc, int32_t),
                                  FIELD(D, ch2_uses_ch1_del, int32_t),
                                  FIELD(D, gain_trim, float[16]),
                                  FIELD(D, delay_trim, float[16]),
                                  FIELD(D, polarity, int32_t[16]),
                                  FIELD(D, eq_cells, EqCell[16][22]),
                                  FIELD(D, eq_grps, int32_t[16][22]),
                                  FIELD(D, bass_freq, float),
                                  FIELD(D, bass_gain, float),
                                  FIELD(D, treble_freq, float),
                                  FIELD(D, treble_gain, float),
                                  FIELD(D, apply_bm, int32_t),
                                  FIELD(D, spk_size, int32_t[16]),
                                  FIELD(D, limiter, int32_t),
                                  FIELD(D, cross_over_1, DspCrossover),
                                  FIELD(D, cross_over_2, DspCrossover),
                                  FIELD(D, bass_gain_dB, float),
                                  FIELD(D, bass_hp_Hz, float),
                                  FIELD(D, ignore_subs, int32_t),
                                  FIELD(D, sub_overhead_dB, float),
                                  FIELD(D, apply_kestrova, int32_t),
                                  FIELD(D, center, float),
                                  FIELD(D, center_gain_dB, float),
                                  FIELD(D, depth, float),
                                  FIELD(D, immersion, float),
                                  FIELD(D, immersion_high, float),
                                  FIELD(D, immersion_size, float),
                                  FIELD(D, clarity, float),
                                  FIELD(D, mono_upmix, int32_t),
                                  FIELD(D, clarity_tuning, int32_t),
                                  FIELD(D, trm_on, int32_t),
                                  FIELD(D, center_eq, int32_t),
                                  FIELD(D, bass2center, int32_t),
                                  FIELD(D, center_xo, int32_t),
                                  FIELD(D, center_xo_Hz, float),
                                  FIELD(D, broadcast_upmix, int32_t),
                                  FIELD(D, clarity_res, int32_t),
                                  FIELD(D, center_in_dmx, int32_t),
                                  FIELD(D, lfe_gain_dB, float),
                                  FIELD(D, er_ms, float[4]),
                                  FIELD(D, r_gain_dB, float[4]),
                                  FIELD(D, r_rt60_ms, float[4]),
                                  FIELD(D, gain_dB, float),
                                  FIELD(D, spk_L, uint64_t),
                                  FIELD(D, spk_R, uint64_t),
                                  FIELD(D, spk_gain, float[16]),
                                  FIELD(D, hp_immersive_on_gain, float),
                                  FIELD(D, tail_padding, uint32_t)});
  // EqCell is the calibration library's cell: type, freq, gain, qfct.
  expectFieldsInOrderWithoutGaps("EqCell", sizeof(EqCell),
                                 {FIELD(EqCell, type, int32_t), FIELD(EqCell, freq, float),
                                  FIELD(EqCell, gain, float), FIELD(EqCell, qfct, float)});
}

// Checks how the blocks follow each other; what is inside the larger ones is left to the tests for
// those records. The ten presets have the same type as dsp, so a field added to DspParams moves
// main and everything behind it, and makes the project larger by eleven times the growth.
TEST(ProjectRecords, ProjectStateHoldsItsBlocksInRecordOrder) {
  using P = ProjectState;
  // The device lists take 40 names of 32 bytes, not the 25 bytes of Name. Two counts, two lists of
  // 1280 bytes and ir_origin_ms put format at offset 2572.
  expectFieldsInOrderWithoutGaps(
      "ProjectState", sizeof(P),
      {FIELD(P, n_input_devices, int32_t), FIELD(P, input_device_names, char[40][32]),
       FIELD(P, n_output_devices, int32_t), FIELD(P, output_device_names, char[40][32]),
       FIELD(P, ir_origin_ms, int32_t), FIELD(P, format, FormatSettings), FIELD(P, gui, GuiSettings),
       FIELD(P, measurement, MeasurementSettings), FIELD(P, dsp, DspParams), FIELD(P, main, MainSettings),
       FIELD(P, overview, OverviewSettings), FIELD(P, detail, DetailSettings),
       FIELD(P, distortion, DistortionSettings), FIELD(P, waterfall, WaterfallSettings),
       FIELD(P, time_domain, TimeDomainSettings), FIELD(P, clarity, ClaritySettings),
       FIELD(P, noise, NoiseSettings), FIELD(P, presets, DspParams[10])});
  using F = FormatSettings;
  // speaker_format is checked against the type voq_speaker_format itself, so replacing it with a
  // plain integer of the same size would fail.
  expectFieldsInOrderWithoutGaps("FormatSettings", sizeof(F),
                                 {FIELD(F, speaker_format, voq_speaker_format),
                                  FIELD(F, software_type, int32_t), FIELD(F, software_fileversion, int32_t)});
  using G = GuiSettings;
  // Four int32_t fields, 16 bytes without any filler.
  expectFieldsInOrderWithoutGaps("GuiSettings", sizeof(G),
                                 {FIELD(G, selected_tab_1, int32_t), FIELD(G, selected_tab_2, int32_t),
                                  FIELD(G, selected_tab_3, int32_t), FIELD(G, eq_pane_minimized, int32_t)});
}

// The record holds both 64-bit values and name lists whose sizes are not multiples of 8, so its
// padding is declared as fields. That way it is listed, has a fixed place and is cleared with the
// rest.
TEST(ProjectRecords, MeasurementSettingsFollowsItsTable) {
  using M = MeasurementSettings;
  // Filler stands where a 64-bit field would otherwise be misaligned: ch_cp_src ends at 140, so
  // padding1 brings ch_cp to 144, and room ends at 2316, so padding2 brings rooms to 2320.
  // tail_padding rounds 2740 up to 2744. By contrast subs falls on 112 without help. Inserting a
  // four-byte field ahead of one of these means reworking the padding after it.
  expectFieldsInOrderWithoutGaps("MeasurementSettings", sizeof(M),
                                 {FIELD(M, input_device_index, int32_t),
                                  FIELD(M, output_device_index, int32_t),
                                  FIELD(M, headphone_device_index, int32_t),
                                  FIELD(M, input_list_index, int32_t),
                                  FIELD(M, output_list_index, int32_t),
                                  FIELD(M, headphone_list_index, int32_t),
                                  FIELD(M, input_offset, int32_t),
                                  FIELD(M, measurement_wav, int32_t),
                                  FIELD(M, mic_pos_preset, int32_t),
                                  FIELD(M, nchan_mic, int32_t),
                                  FIELD(M, nchan_spk, int32_t),
                                  FIELD(M, chmap_spk, int32_t[16]),
                                  FIELD(M, bm_xo_spk, int32_t),
                                  FIELD(M, subs, uint64_t),
                                  FIELD(M, ch_cp_src, int32_t[5]),
                                  FIELD(M, padding1, uint32_t),
                                  FIELD(M, ch_cp, uint64_t[5]),
                                  FIELD(M, sub_overhead_dB, float),
                                  FIELD(M, low_cut_spk_Hz, float[16]),
                                  FIELD(M, gain_spk_dB, float[16]),
                                  FIELD(M, gain_mic_dB, float[32]),
                                  FIELD(M, gain_mic_idx, int32_t),
                                  FIELD(M, gain_out_dB, float),
                                  FIELD(M, gain_sweep_dB, float),
                                  FIELD(M, sfreq_Hz, float),
                                  FIELD(M, sweep_len_s, float),
                                  FIELD(M, sweep_pad_s, float),
                                  FIELD(M, wait, float),
                                  FIELD(M, spl_calibrator, float),
                                  FIELD(M, mic_calibrator, float[32]),
                                  FIELD(M, mic_cal_on, int32_t),
                                  FIELD(M, mic_cal_loaded, int32_t),
                                  FIELD(M, mic_cal_Hz, float[60]),
                                  FIELD(M, mic_cal_dB, float[60]),
                                  FIELD(M, wait_test_sweep, float),
                                  FIELD(M, spk_test_sweep, int32_t),
                                  FIELD(M, mic_each_position, int32_t),
                                  FIELD(M, spk_each_position, int32_t),
                                  FIELD(M, names_mic, Name[32]),
                                  FIELD(M, names_spk, Name[16]),
                                  FIELD(M, nrooms, int32_t),
                                  FIELD(M, room, int32_t),
                                  FIELD(M, padding2, uint32_t),
                                  FIELD(M, rooms, uint64_t[4]),
                                  FIELD(M, time_drift_correction, int32_t),
                                  FIELD(M, time_drift_err, float[32]),
                                  FIELD(M, time_drift_ppm, float[32]),
                                  FIELD(M, time_drift_ms, float[32]),
                                  FIELD(M, tail_padding, uint32_t)});
}

// Names of 25 bytes make the offsets uneven: ten of them take 250 bytes and fourteen take 350,
// both two short of a multiple of 4, while 28 take exactly 700. That is why char[2] filler follows
// some name lists and not others.
TEST(ProjectRecords, MainSettingsFollowsItsTable) {
  using M = MainSettings;
  // spk_auto_link_name ends at 1010 and padding1 brings the next int32_t to 1012. After
  // mic_group_name the end is 2860, so padding2 is four bytes to reach 2864 for the 64-bit
  // mic_group. padding4 ends at 3792, already a multiple of 8. The last three arrays take 168
  // bytes together, so the record closes at 4072 with no tail filler.
  expectFieldsInOrderWithoutGaps("MainSettings", sizeof(M),
                                 {FIELD(M, spk_include, uint64_t),
                                  FIELD(M, mic_include, uint64_t),
                                  FIELD(M, apply_bm_xo, int32_t),
                                  FIELD(M, spk_select, int32_t),
                                  FIELD(M, eq_select, int32_t),
                                  FIELD(M, eq_edit, int32_t),
                                  FIELD(M, ir_len_max_ms, float),
                                  FIELD(M, ir_start_ms, float),
                                  FIELD(M, ir_stop_ms, float),
                                  FIELD(M, f_min_Hz, float),
                                  FIELD(M, f_max_Hz, float),
                                  FIELD(M, max_dB, float),
                                  FIELD(M, range_dB, float),
                                  FIELD(M, normalize_dB, float),
                                  FIELD(M, smoothing, int32_t),
                                  FIELD(M, spl, int32_t),
                                  FIELD(M, lock, int32_t),
                                  FIELD(M, spk_auto_link_on, int32_t),
                                  FIELD(M, spk_auto_link, int32_t[10][16]),
                                  FIELD(M, spk_auto_link_show, int32_t[10]),
                                  FIELD(M, spk_auto_link_name, Name[10]),
                                  FIELD(M, padding1, char[2]),
                                  FIELD(M, spk_group_on, int32_t[28]),
                                  FIELD(M, spk_group_name, Name[28]),
                                  FIELD(M, spk_group, uint64_t[28]),
                                  FIELD(M, mic_group_on, int32_t[28]),
                                  FIELD(M, mic_group_name, Name[28]),
                                  FIELD(M, padding2, uint32_t),
                                  FIELD(M, mic_group, uint64_t[28]),
                                  FIELD(M, preset, int32_t),
                                  FIELD(M, preset_on, int32_t[10]),
                                  FIELD(M, preset_name, Name[10]),
                                  FIELD(M, padding3, char[2]),
                                  FIELD(M, gui_preset_on, int32_t[14]),
                                  FIELD(M, gui_preset_name, Name[14]),
                                  FIELD(M, padding4, char[2]),
                                  FIELD(M, gui_preset_spk_groups, uint64_t[14]),
                                  FIELD(M, gui_preset_mic_group, int32_t[14]),
                                  FIELD(M, gui_preset_mean, int32_t[14]),
                                  FIELD(M, gui_preset_ref, int32_t[14])});
}

// Inside the project these blocks stand one after another. Distortion, waterfall and time domain
// take 52, 36 and 48 bytes, 136 together, so the 64-bit start of the clarity block stays aligned
// although the first two sizes are not multiples of 8. One more four-byte field in any of the
// three would leave a gap in ProjectState.
TEST(ProjectRecords, ViewBlocksFollowTheirTables) {
  using O = OverviewSettings;
  expectFieldsInOrderWithoutGaps(
      "OverviewSettings", sizeof(O),
      {FIELD(O, mic, int32_t), FIELD(O, mean, int32_t), FIELD(O, mean_type, int32_t),
       FIELD(O, phantom, int32_t), FIELD(O, eq_show, int32_t), FIELD(O, legend, int32_t)});
  using De = DetailSettings;
  // mic_plot is 64 bits wide, so the record's size has to be a multiple of 8: the three int32_t
  // fields end at 20 and tail_padding makes it 24.
  expectFieldsInOrderWithoutGaps(
      "DetailSettings", sizeof(De),
      {FIELD(De, mic_plot, uint64_t), FIELD(De, mic_mean_plot, int32_t), FIELD(De, eq_plot, int32_t),
       FIELD(De, legend, int32_t), FIELD(De, tail_padding, uint32_t)});
  using Di = DistortionSettings;
  // Thirteen four-byte fields, 52 bytes. Nothing here needs 8-byte alignment, so no tail filler is
  // due.
  expectFieldsInOrderWithoutGaps(
      "DistortionSettings", sizeof(Di),
      {FIELD(Di, mic, int32_t), FIELD(Di, spk, int32_t), FIELD(Di, ds_start_ms, float),
       FIELD(Di, ds_stop_ms, float), FIELD(Di, ds_y_range_dB, float), FIELD(Di, f_min_Hz, float),
       FIELD(Di, f_max_Hz, float), FIELD(Di, max_dB, float), FIELD(Di, range_dB, float),
       FIELD(Di, normalize, int32_t), FIELD(Di, n_harmonics, int32_t), FIELD(Di, type, int32_t),
       FIELD(Di, legend, int32_t)});
  using W = WaterfallSettings;
  expectFieldsInOrderWithoutGaps(
      "WaterfallSettings", sizeof(W),
      {FIELD(W, mic, int32_t), FIELD(W, eq, int32_t), FIELD(W, normalize, int32_t),
       FIELD(W, ds_start_ms, float), FIELD(W, ds_stop_ms, float), FIELD(W, max_dB, float),
       FIELD(W, range_dB, float), FIELD(W, range_idx, int32_t), FIELD(W, legend, int32_t)});
  using T = TimeDomainSettings;
  // Floats and int32_t are mixed and equally wide, so a field changed from one to the other would
  // keep its offset; only the type comparison notices.
  expectFieldsInOrderWithoutGaps(
      "TimeDomainSettings", sizeof(T),
      {FIELD(T, mic, int32_t), FIELD(T, ir_start_ms, float), FIELD(T, ir_stop_ms, float),
       FIELD(T, ir_y_range_dB, float), FIELD(T, large_ir_offset, int32_t), FIELD(T, ir_filter, int32_t),
       FIELD(T, ir_filter_Hz, float), FIELD(T, ir_filter_oct, float), FIELD(T, ir_lio_start_ms, float),
       FIELD(T, ir_lio_stop_ms, float), FIELD(T, ir_lio_y_range_dB, float), FIELD(T, legend, int32_t)});
  using C = ClaritySettings;
  // spk_include takes 8 bytes and the seven fields after it 28, so the end is 36 and tail_padding
  // completes 40.
  expectFieldsInOrderWithoutGaps(
      "ClaritySettings", sizeof(C),
      {FIELD(C, spk_include, uint64_t), FIELD(C, mic, int32_t), FIELD(C, band, int32_t),
       FIELD(C, ir_stop_ms, float), FIELD(C, ir_y_range_dB, float), FIELD(C, sort, int32_t),
       FIELD(C, dB_lin, int32_t), FIELD(C, legend, int32_t), FIELD(C, tail_padding, uint32_t)});
}

// The record has no 64-bit field of its own, yet its size matters to the presets behind it in the
// project, which need 8-byte alignment. It comes to 2056 bytes, a multiple of 8, so no filler is
// needed between them.
TEST(ProjectRecords, NoiseSettingsFollowsItsTable) {
  using N = NoiseSettings;
  // auralization_name ends at 314 and padding1 brings auralization_select to 316. spk_azi and
  // spk_ele are sixteen rows of ten, while spk_auto_link in MainSettings is ten rows of sixteen;
  // swapping the extents keeps the 640 bytes, so only the type check would catch it.
  expectFieldsInOrderWithoutGaps("NoiseSettings", sizeof(N),
                                 {FIELD(N, mode, int32_t),
                                  FIELD(N, type, int32_t),
                                  FIELD(N, freq_Hz, float),
                                  FIELD(N, time_ms, float),
                                  FIELD(N, bandwidth_oct, float),
                                  FIELD(N, spk_select, int32_t),
                                  FIELD(N, auralization_on, int32_t[10]),
                                  FIELD(N, auralization_name, Name[10]),
                                  FIELD(N, padding1, char[2]),
                                  FIELD(N, auralization_select, int32_t),
                                  FIELD(N, auralization_ir_start_ms, float),
                                  FIELD(N, auralization_ir_stop_ms, float),
                                  FIELD(N, spk_azi, float[16][10]),
                                  FIELD(N, spk_ele, float[16][10]),
                                  FIELD(N, mic_L, int32_t[10]),
                                  FIELD(N, mic_R, int32_t[10]),
                                  FIELD(N, mic_R_delay, float[10]),
                                  FIELD(N, mic_LR_dist, float[10]),
                                  FIELD(N, bin_LR_swap, int32_t[10]),
                                  FIELD(N, brir, int32_t[10]),
                                  FIELD(N, brir_nrm, int32_t),
                                  FIELD(N, reference, int32_t),
                                  FIELD(N, reference_gain_dB, float),
                                  FIELD(N, bypass_hrtf, int32_t),
                                  FIELD(N, hrtf_eq, int32_t),
                                  FIELD(N, hp_eq, int32_t),
                                  FIELD(N, hp_eq_ls_Hz, float),
                                  FIELD(N, hp_eq_ls_dB, float),
                                  FIELD(N, hp_eq_hs_Hz, float),
                                  FIELD(N, hp_eq_hs_dB, float),
                                  FIELD(N, make_mono, int32_t),
                                  FIELD(N, balance_dB, float),
                                  FIELD(N, save_binaural, int32_t),
                                  FIELD(N, binaural_sub_on, int32_t),
                                  FIELD(N, binaural_sub_dB, float),
                                  FIELD(N, binaural_sub_ms, float),
                                  FIELD(N, binaural_sub_ext_dB, float),
                                  FIELD(N, binaural_sub_Hz, float),
                                  FIELD(N, binaural_sub_Cthr_dB, float),
                                  FIELD(N, binaural_sub_Cratio, float),
                                  FIELD(N, binaural_sub_Lthr_dB, float),
                                  FIELD(N, binaural_sub2_on, int32_t),
                                  FIELD(N, binaural_sub2_dB, float),
                                  FIELD(N, binaural_sub2_ms, float),
                                  FIELD(N, binaural_sub2_ext_dB, float),
                                  FIELD(N, binaural_sub2_Hz, float),
                                  FIELD(N, binaural_sub2_Cthr_dB, float),
                                  FIELD(N, binaural_sub2_Cratio, float),
                                  FIELD(N, binaural_sub2_Lthr_dB, float),
                                  FIELD(N, tracking, int32_t),
                                  FIELD(N, rotation, int32_t),
                                  FIELD(N, tracking_range_deg, float[10]),
                                  FIELD(N, tracking_tuning, float[10]),
                                  FIELD(N, volume_dB, float)});
}

}  // namespace
